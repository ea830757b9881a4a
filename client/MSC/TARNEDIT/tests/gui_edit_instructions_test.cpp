// Instructions from the host window (interval, collect now, pause, resume) as the agent gets
// them from the control's data object, and the refusals of texts that are no instructions.
#include "edit_fixture.h"

namespace {

using edit_test::EditTree;

const std::vector<std::string> kDefs = {"Controls/E1,Type,STRING,EDIT", "Controls/E1/DataObjects/PS,Type,STRING,TABLE"};

class Instructions : public EditTree {
 protected:
  // What the agent got for the control's object, once it got n commands.
  std::vector<std::string> Commands(size_t n) {
    std::vector<std::string> out;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          out.clear();
          for (const std::string& l : Record(".attachcmds"))
            if (l.rfind("SRV1.DB1.PS|", 0) == 0) out.push_back(l.substr(12));
          return out.size() >= n;
        },
        30000))
        << n << " commands";
    return out;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : ui.boxes) out.push_back(b.text);
    ui.boxes.clear();
    return out;
  }
};

TEST_F(Instructions, EachReachesTheAgentInOrderAndAnUnknownOneStopsTheRest) {
  t.Script("PS", "columns NAME:STRING:16\nround\nr1\nround\nr2\nround\nr3\nround\nr4\n");
  Start();
  auto host = Host(Definitions(kDefs));
  host->Start(t.client.get());
  // Before the window there is no data object: the interval is only remembered.
  EXPECT_TRUE(host->Instruction("TDATA_SETINTERVAL=45;"));
  EXPECT_TRUE(host->Instruction("TDATA_NOW;"));
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(Shows(*host, "r1"));
  EXPECT_EQ(Record(".attach").back(), "attach SRV1.DB1.PS");

  // Keywords in any case.
  EXPECT_TRUE(host->Instruction("tdata_now;"));
  EXPECT_TRUE(Shows(*host, "r2"));
  EXPECT_TRUE(host->Instruction("TDATA_SETINTERVAL=45;"));
  EXPECT_TRUE(host->Instruction("TDATA_SUSPEND;TDATA_RESUME;"));
  // A value is needed; without one the instruction does nothing.
  EXPECT_TRUE(host->Instruction("TDATA_SETINTERVAL;"));
  EXPECT_TRUE(Boxes().empty());
  // What runs before an unknown keyword stays done; what follows it does not run.
  EXPECT_FALSE(host->Instruction("TDATA_NOW;FOO=1;TDATA_RESUME;"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Invalid Instruction (FOO)."});
  EXPECT_TRUE(Shows(*host, "r3"));
  // A failing call is reported and the next instruction still runs.
  EXPECT_TRUE(host->Instruction("TDATA_SETINTERVAL=-5;TDATA_NOW;"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error during TDATA_SetInterval"});
  EXPECT_EQ(Commands(6), (std::vector<std::string>{"now", "set refresh 45 seconds", "suspend", "resume", "now", "now"}));
  EXPECT_TRUE(Shows(*host, "r4"));

  // A text that holds no parameter, and one whose parameter has no name.
  EXPECT_FALSE(host->Instruction(""));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error parsing Instruction!"});
  EXPECT_FALSE(host->Instruction(" ; "));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Invalid Instruction ()."});
  EXPECT_TRUE(ui.beeps.empty());
}

}  // namespace
