#include "vzk/ui/runtime_class.h"

#include <gtest/gtest.h>

#include "vzk/ui/archive.h"

namespace {

class Shape : public vzk::ui::Object {
  VZK_DECLARE_DYNAMIC(Shape)
};

class Circle : public Shape {
  VZK_DECLARE_DYNCREATE(Circle)

 public:
  void Serialize(vzk::ui::Archive& ar) override {
    if (ar.IsStoring())
      ar.WriteInt32(radius);
    else
      ar.ReadInt32(radius);
  }
  int32_t radius = 0;
};

VZK_IMPLEMENT_DYNAMIC(Shape, Object)
VZK_IMPLEMENT_SERIAL(Circle, Shape, 1)

}  // namespace

using vzk::ui::Object;
using vzk::ui::RuntimeClass;

TEST(RuntimeClass, RecordsKnowTheirBasesAndMakeObjectsByName) {
  const RuntimeClass* rc = RuntimeClass::FromName("Circle");
  ASSERT_EQ(rc, &Circle::classCircle);
  EXPECT_EQ(rc->schema, 1);
  EXPECT_TRUE(rc->IsDerivedFrom(&Shape::classShape));
  EXPECT_TRUE(rc->IsDerivedFrom(&Object::classObject));
  EXPECT_FALSE(Shape::classShape.IsDerivedFrom(&Circle::classCircle));

  std::unique_ptr<Object> o = RuntimeClass::CreateObject("Circle");
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->IsKindOf(&Shape::classShape));
  Circle* c = vzk::ui::DynamicDowncast<Circle>(o.get());
  ASSERT_NE(c, nullptr);

  // A serialised object comes back through a class made by name.
  c->radius = 42;
  vzk::ui::Archive out;
  c->Serialize(out);
  vzk::ui::Archive in(out.bytes());
  std::unique_ptr<Object> back = RuntimeClass::CreateObject(o->GetRuntimeClass()->name);
  back->Serialize(in);
  EXPECT_EQ(vzk::ui::DynamicDowncast<Circle>(back.get())->radius, 42);

  // Shape is not dynamically creatable and unknown names make nothing.
  EXPECT_EQ(RuntimeClass::CreateObject("Shape"), nullptr);
  EXPECT_EQ(RuntimeClass::CreateObject("Square"), nullptr);
  EXPECT_EQ(vzk::ui::DynamicDowncast<Circle>(nullptr), nullptr);
}
