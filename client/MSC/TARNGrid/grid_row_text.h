#pragma once
// The placeholders of a grid's menu texts filled from a row: every "@ROW@" becomes the row's
// key text, then each column's "@" + its name in upper case + "@" that the text holds becomes
// the row's value of that column as the data source writes it. Without a row (row -1)
// "@ROW@" becomes empty and column placeholders stay.
#include <string>

#include "vzkmon/data_src.h"

std::string GridRowText(const std::string& text, const CTarnDataSrc* source, long row, const std::string& key);

// The value of the column whose name in upper case is name (the text between the two "@"),
// false when no column has it or there is no such row.
bool GridRowValue(const CTarnDataSrc* source, long row, const std::string& name, std::string* value);
