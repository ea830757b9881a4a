// The analyzer agent: for now the shared agent frame with the analyzer's own words.
#include "tagent/frame.h"

namespace {

const TAGENT_PROGRAM kAnalyzer = {
    "Analyzer",
    "\nThe version of Analyzer Agent: %s%s\n",
    "02.00.08",
    ":21",
    11,
    nullptr,
    nullptr,
    nullptr,
    "Error processing dispatch queue",
    nullptr,
};

}  // namespace

int main(int argc, char** argv) { return TAGENT_Main(&kAnalyzer, argc, argv); }
