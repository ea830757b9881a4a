// Variants, font objects, dispatch tables and property bags: the parts that need no display.
#include <gtest/gtest.h>

#include <limits>

#include "vzk/ole/dispatch.h"
#include "vzk/ole/font_object.h"
#include "vzk/ole/prop_exchange.h"
#include "vzk/ui/archive.h"

namespace {

using namespace vzk::ole;

// The pointer goes in and comes back through both ToIntPtr and AsPointer, so no address bits may
// be lost. The table then fixes which conversions a kind accepts, and the last lines check range,
// the number behind true, and equality.
TEST(OleVariant, ConversionsKeepTheValueOrRefuse) {
  int local = 0;
  const intptr_t address = reinterpret_cast<intptr_t>(&local);
  const Variant ptr = Variant::Pointer(&local);
  intptr_t back = 0;
  int32_t narrow = 0;
  ASSERT_TRUE(ptr.ToIntPtr(&back));
  EXPECT_EQ(back, address);
  EXPECT_EQ(ptr.AsPointer<int>(), &local);
  // An address above 4 GB does not pass as a 32-bit value.
  if (address > std::numeric_limits<int32_t>::max()) {
    EXPECT_FALSE(ptr.ToInt32(&narrow));
  }

  struct Case {
    Variant v;
    VarType type;
    bool int32;
    bool dbl;
    bool str;
  };
  // Integers pass as doubles, but a float or double is refused as an integer even when, as with a
  // whole number, nothing would be lost. A boolean passes as an integer and not as a double.
  const Case cases[] = {
      {Variant(), VarType::kEmpty, false, false, false},
      {Variant::Int16(-5), VarType::kInt16, true, true, false},
      {Variant::Int32(70000), VarType::kInt32, true, true, false},
      {Variant::Float(1.5f), VarType::kFloat, false, true, false},
      {Variant::Double(2.25), VarType::kDouble, false, true, false},
      {Variant::Bool(true), VarType::kBool, true, false, false},
      {Variant::String("CPU"), VarType::kString, false, false, true},
      {Variant::Font(FontObject::Create()), VarType::kFont, false, false, false},
  };
  for (const Case& c : cases) {
    // The rows share the same EXPECT lines, so the kind's name in the trace is what tells which
    // row failed.
    SCOPED_TRACE(VarTypeName(c.type));
    EXPECT_EQ(c.v.type(), c.type);
    int32_t i = 0;
    double d = 0;
    EXPECT_EQ(c.v.ToInt32(&i), c.int32);
    EXPECT_EQ(c.v.ToDouble(&d), c.dbl);
    EXPECT_EQ(c.v.AsString() != nullptr, c.str);
  }
  int16_t s = 0;
  // 70000 is above 32767, the largest 16-bit value, so it is refused rather than cut to its low
  // bits.
  EXPECT_FALSE(Variant::Int32(70000).ToInt16(&s));
  int32_t t = 0;
  ASSERT_TRUE(Variant::Bool(true).ToInt32(&t));
  // True counts as -1, not 1, when read as an integer.
  EXPECT_EQ(t, -1);
  EXPECT_EQ(Variant::String("a"), Variant::String("a"));
  // Equality compares the kind as well as the number; nothing is converted first.
  EXPECT_FALSE(Variant::Int16(1) == Variant::Int32(1));
}

// Listeners hear of a setting by its number, once per real change. The expected list therefore
// also relies on a new font starting with values other than the ones set here.
TEST(OleFont, SettingsNotifyOnChangeAndBadOnesAreRefused) {
  auto f = FontObject::Create();
  std::vector<int32_t> notices;
  const int cookie = f->Advise([&](int32_t m) { notices.push_back(m); });
  EXPECT_TRUE(f->SetName("MS Sans Serif"));
  EXPECT_TRUE(f->SetName("MS Sans Serif"));  // the same value: no notice
  EXPECT_TRUE(f->SetSize(12 * kFontSizeUnit));
  EXPECT_TRUE(f->SetBold(true));
  // Bold has no separate state to read here: setting it shows up as weight 700, while the notice
  // sent is kFontBold.
  EXPECT_EQ(f->Weight(), 700);
  EXPECT_TRUE(f->SetItalic(true));
  EXPECT_TRUE(f->SetUnderline(true));
  EXPECT_TRUE(f->SetStrikethrough(true));
  EXPECT_EQ(notices, (std::vector<int32_t>{kFontName, kFontSize, kFontBold, kFontItalic, kFontUnderline,
                                           kFontStrikethrough}));
  // From here four values just outside the limits are tried: an empty name, one of 32 characters,
  // size 0 and weight 1001. The name and size set earlier must survive the refusals.
  EXPECT_FALSE(f->SetName(""));
  EXPECT_FALSE(f->SetName(std::string(32, 'x')));
  EXPECT_FALSE(f->SetSize(0));
  EXPECT_FALSE(f->SetWeight(1001));
  EXPECT_EQ(f->Name(), "MS Sans Serif");
  EXPECT_DOUBLE_EQ(f->PointSize(), 12.0);
  f->Unadvise(cookie);
  f->SetItalic(false);
  // Still six: neither the refused settings nor the italic change after Unadvise added a notice.
  EXPECT_EQ(notices.size(), 6u);
  auto copy = f->Clone();
  // The clone is an object of its own with an equal description, so later changes to one need not
  // show in the other.
  EXPECT_NE(copy, f);
  EXPECT_EQ(copy->Desc(), f->Desc());
}

TEST(OleDispatch, MembersAnswerByNumberAndNameAndUnknownOnesAreNotFound) {
  DispatchTable t;
  int32_t value = 3;
  // Getter and setter share value by reference, which is how the put of 7 below becomes visible to
  // the next get. The setter's status is what Invoke returns.
  t.AddProperty(1, "lCfgFileName", VarType::kInt32, [&] { return Variant::Int32(value); },
                [&](const Variant& v) { return v.ToInt32(&value) ? kOleOk : kOleTypeMismatch; });
  // Without a setter the property is read-only, and a put on it answers kOleMemberNotFound.
  t.AddProperty(2, "ReadOnly", VarType::kInt32, [] { return Variant::Int32(9); });
  t.AddMethod(kDispidAboutBox, "AboutBox", [](Args a, Variant*) { return ArgCount(a, 0); });
  Variant r;
  const Variant seven = Variant::Int32(7);
  EXPECT_EQ(t.Invoke(1, InvokeKind::kPropertyPut, Args(&seven, 1), nullptr), kOleOk);
  EXPECT_EQ(t.Invoke(1, InvokeKind::kPropertyGet, {}, &r), kOleOk);
  EXPECT_EQ(r, seven);
  EXPECT_EQ(t.Invoke(2, InvokeKind::kPropertyPut, Args(&seven, 1), nullptr), kOleMemberNotFound);
  EXPECT_EQ(t.Invoke(32, InvokeKind::kMethod, {}, &r), kOleMemberNotFound);
  // r held 7 from the get above, so a failed Invoke must empty the result and not leave the old
  // one.
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(t.Invoke(kDispidAboutBox, InvokeKind::kMethod, Args(&seven, 1), nullptr), kOleBadParamCount);
  // Number 1 exists, but as a property; the kind of call has to match too.
  EXPECT_EQ(t.Invoke(1, InvokeKind::kMethod, {}, &r), kOleMemberNotFound);
  const Variant text = Variant::String("x");
  EXPECT_EQ(t.Invoke(1, InvokeKind::kPropertyPut, Args(&text, 1), nullptr), kOleTypeMismatch);
  // Names are looked up without regard to case.
  EXPECT_EQ(t.IdOfName("LCFGFILENAME"), 1);
  EXPECT_EQ(t.IdOfName("AboutBox"), kDispidAboutBox);
  EXPECT_EQ(t.IdOfName("Nothing"), kDispidUnknown);
}

// A control's persistent state as a property exchange sees it.
struct State {
  int32_t width = 0;
  bool legend = false;
  std::string sort;
  std::shared_ptr<FontObject> font;
  int32_t version = 0;
  // One routine serves reset, load and save; the mode of px decides which way values move. The
  // text is the key in the bag and the last argument the default.
  void Exchange(PropExchange& px) {
    px.Version(version, 0x10000);
    px.Long("LineWidth", width, 1);
    px.Bool("bDisplayLegend", legend, true);
    px.String("CurrentSort", sort, "");
    px.Font("HeadingFont", font, FontDesc{"Arial", 8 * kFontSizeUnit, 700});
  }
};

TEST(OlePropExchange, ResetLoadAndSaveAgreeAndABagSurvivesAnArchive) {
  State s;
  // A reset needs no bag, since the defaults come from the Exchange calls themselves.
  PropExchange reset(PropExchange::Mode::kReset, nullptr);
  s.Exchange(reset);
  EXPECT_EQ(s.width, 1);
  EXPECT_TRUE(s.legend);
  EXPECT_EQ(s.font->Weight(), 700);
  EXPECT_EQ(s.version, 0x10000);

  // These values differ from the defaults (4 against 1, a sort text against none), so a load that
  // merely fell back to defaults would fail below.
  s.width = 4;
  s.sort = "CPU DESC";
  s.font->SetItalic(true);
  PropertyBag bag;
  PropExchange save(PropExchange::Mode::kSave, &bag);
  s.Exchange(save);
  vzk::ui::Archive out;
  bag.Save(out);

  vzk::ui::Archive in(out.bytes());
  PropertyBag read;
  ASSERT_TRUE(read.Load(in)) << in.error();
  State t;
  PropExchange load(PropExchange::Mode::kLoad, &read);
  t.Exchange(load);
  EXPECT_EQ(t.width, 4);
  EXPECT_EQ(t.sort, "CPU DESC");
  EXPECT_TRUE(t.font->Italic());
  EXPECT_NE(t.font, s.font);  // loading makes the control's own font object

  // A stored value of another type falls back to the default and says so.
  read.values["LineWidth"] = Variant::String("wide");
  // Width is 4 from the first load, so the 1 expected below proves that the default was written
  // although the call returned false.
  PropExchange again(PropExchange::Mode::kLoad, &read);
  EXPECT_FALSE(again.Long("LineWidth", t.width, 1));
  EXPECT_EQ(t.width, 1);
}

// Both archives are written by hand in the order Load reads: a number, the count of values, then a
// name and a type byte for a value.
TEST(OlePropExchange, ABagWithALyingCountOrAnUnknownTypeIsRefused) {
  vzk::ui::Archive lying;
  lying.WriteInt32(1);
  lying.WriteInt32(1000000);  // a million values in a few bytes
  lying.WriteString("x");
  vzk::ui::Archive in(lying.bytes());
  PropertyBag bag;
  EXPECT_FALSE(bag.Load(in));
  // Checking the text makes sure that the count itself was refused, not that reading later ran out
  // of bytes.
  EXPECT_NE(in.error().find("claims 1000000 values"), std::string::npos);

  vzk::ui::Archive odd;
  odd.WriteInt32(1);
  odd.WriteInt32(1);
  odd.WriteString("x");
  odd.WriteByte(77);
  vzk::ui::Archive in2(odd.bytes());
  EXPECT_FALSE(bag.Load(in2));
  EXPECT_NE(in2.error().find("unknown value type 77"), std::string::npos);
  // The same bag went through both failed loads and must hold nothing from either.
  EXPECT_TRUE(bag.values.empty());
}

}  // namespace
