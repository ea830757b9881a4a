// Users, objects and attachments in COLLDATA over the real NUV driver: sharing, exclusive
// objects, DETACH / ATTACH reuse, RELEASE, the attach options, bind variables substituted
// into the prepared command, the commands that change schedules, and refused attaches.
#include "nuv/attachments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "colldata_fixture.h"
#include "nuv/sortmerge.h"
#include "nuv/tdbc.h"
#include "tsl/status.h"

namespace {

// One setting a line: path, name, type, value. PROCS has a merge key and a derived rate, EXCL is
// PROCS's command with Exclusivity 2, TOPN takes a bind variable TOP of at most 3 values, and
// BADDERIVE derives X from a single operand. The 45 of DefaultSynchInterval is the synchInterval
// the tests expect for a user who sets none.
const char* const kDefs =
    "Agents/NUV,DefaultSynchInterval,LONG,45\n"
    "Collections/NUV/PROCS/Versions/0.0,Command,STRING,@PROCESSES\n"
    "Collections/NUV/PROCS/Versions/0.0,ROWID,STRING,Pid\n"
    "Collections/NUV/PROCS/Versions/0.0/PARMS,Description,STRING,processes\n"
    "Collections/NUV/PROCS/Versions/0.0/MERGE,KEYS,STRING,Pid\n"
    "Collections/NUV/PROCS/Versions/0.0/MERGE/DERIVE,CPURATE,STRING,CPURATE=CPUSecs,RATE\n"
    "Collections/NUV/EXCL/Versions/0.0,Command,STRING,@PROCESSES\n"
    "Collections/NUV/EXCL/Versions/0.0,Exclusivity,LONG,2\n"
    "Collections/NUV/EXCL/Versions/0.0/PARMS,Description,STRING,exclusive processes\n"
    "Collections/NUV/TOPN/Versions/0.0,Command,STRING,@PROCESSES\n"
    "Collections/NUV/TOPN/Versions/0.0/PARMS,Description,STRING,bound\n"
    "Collections/NUV/TOPN/Versions/0.0/PARMS/TOP,DATATYPE,LONG,3\n"
    "Collections/NUV/TOPN/Versions/0.0/PARMS/TOP,SIZE,LONG,0\n"
    "Collections/NUV/TOPN/Versions/0.0/PARMS/TOP,VARTYPE,LONG,2\n"
    "Collections/NUV/TOPN/Versions/0.0/PARMS/TOP,MAXARRAY,LONG,3\n"
    "Collections/NUV/BADDERIVE/Versions/0.0,Command,STRING,@PROCESSES\n"
    "Collections/NUV/BADDERIVE/Versions/0.0/PARMS,Description,STRING,a one-operand INTERVALVALUE\n"
    "Collections/NUV/BADDERIVE/Versions/0.0/MERGE,KEYS,STRING,Pid\n"
    "Collections/NUV/BADDERIVE/Versions/0.0/MERGE/DERIVE,X,STRING,X=CPUSecs,INTERVALVALUE\n";

class Attachments : public nuvtest::CollDataFixture {
 protected:
  std::string Defs() const override { return kDefs; }
};

// Follows one shared object through its whole life: two attaches, a detach that keeps it prepared,
// a second attach that reuses the old entry, and two releases, of which the second frees it.
TEST_F(Attachments, TwoUsersShareOneObjectAndDetachKeepsItPrepared) {
  const long a = Attach(alice_, "QORT.HOST.PROCS");
  // The empty first part and the lower-case collection name must lead to the same object as
  // alice's full name.
  const long b = Attach(bob_, ".HOST.procs");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(At(a).objectIndex, At(b).objectIndex);
  TNUV_OBJECT& o = Obj(a);
  EXPECT_EQ(o.referenceCount, 2);
  EXPECT_EQ(ObjectsInUse(), 1);
  EXPECT_STREQ(o.entityName, "QORT.HOST");
  ASSERT_NE(o.commandHandle, nullptr);
  EXPECT_EQ(data_->entities.at(static_cast<size_t>(o.entityIndex)).objectCount, 1);
  // The dictionary of the prepared command, and each attachment's own merge history.
  const auto* dict = reinterpret_cast<const TDICT*>(o.dictionary.data());
  ASSERT_GT(tsl::DictColumnCount(dict), 0);
  EXPECT_GE(TSL_GetDictColOffset(dict, "Pid"), 0);
  ASSERT_NE(At(a).sortMerge, nullptr);
  ASSERT_NE(At(b).sortMerge, nullptr);
  // The object is shared but the merge state is not: a rate needs the previous rows of its own
  // attachment, so each one has its own sortMerge.
  EXPECT_NE(At(a).sortMerge, At(b).sortMerge);
  TDICT* merged = nullptr;
  TSORTMERGE_GetDict(At(a).sortMerge.get(), &merged);
  // CPURATE is no column of the command itself; it appears in the merged dictionary because of the
  // DERIVE entry. The single row id column is the one KEYS entry, Pid.
  EXPECT_GE(TSL_GetDictColOffset(merged, "CPURATE"), 0);
  EXPECT_EQ(tsl::DictRowIdCount(merged), 1);
  for (long x : {a, b}) {
    EXPECT_EQ(At(x).active, 1);
    EXPECT_EQ(At(x).collectNow, 1);
    // -1 means that the attachment has no refresh interval of its own and follows its user's synch
    // interval.
    EXPECT_EQ(At(x).refreshInterval, -1);
    EXPECT_EQ(At(x).commandId.sequence, 77);
  }
  EXPECT_EQ(data_->users.at(static_cast<size_t>(At(a).userIndex)).synchInterval, 45);
  EXPECT_EQ(data_->users.at(static_cast<size_t>(At(a).userIndex)).attachmentCount, 1);

  // A DETACH of the object from an address of alice's session that has no attachment to
  // it detaches nothing, and leaves the session's user entry to its attachment.
  const int32_t sameObject[3] = {0, 0, o.objectId};
  const int32_t otherAddress[3] = {alice_[0], alice_[1], 9};
  EXPECT_EQ(TNUV_Detach(data_, otherAddress, sameObject, 0), 0);
  EXPECT_EQ(At(a).active, 1);
  EXPECT_EQ(data_->users.at(static_cast<size_t>(At(a).userIndex)).address[1], alice_[1]);
  EXPECT_EQ(data_->users.at(static_cast<size_t>(At(a).userIndex)).attachmentCount, 1);

  // DETACH by name: the attachment stays inactive, the object prepared.
  const long objectId = TNUV_FindObjectByName(data_, alice_, "QORT.HOST.PROCS");
  EXPECT_EQ(objectId, o.objectId);
  EXPECT_EQ(TNUV_FindObjectByName(data_, alice_, "HOST.PROCS"), objectId);
  // The failures differ: -3 for HOST.EXCL, which is defined but has no object attached here, and
  // -1 for a first part that is not this server's.
  EXPECT_EQ(TNUV_FindObjectByName(data_, alice_, "HOST.EXCL"), -3);
  EXPECT_EQ(TNUV_FindObjectByName(data_, alice_, "OTHERQOR.HOST.PROCS"), -1);
  const int32_t from[3] = {0, 0, static_cast<int32_t>(objectId)};
  // The last argument selects the command: 0 is DETACH, 1 is RELEASE. The result counts what was
  // detached.
  EXPECT_EQ(TNUV_Detach(data_, alice_, from, 0), 1);
  EXPECT_EQ(At(a).active, 0);
  EXPECT_EQ(At(a).sortMerge, nullptr);
  EXPECT_EQ(data_->users.at(static_cast<size_t>(At(a).userIndex)).attachmentCount, 0);
  // Bob's attachment uses the same object, so alice's DETACH must leave the prepared command in
  // place.
  EXPECT_NE(Obj(b).commandHandle, nullptr);
  EXPECT_EQ(ObjectsInUse(), 1);

  // ATTACH again reuses the inactive attachment.
  EXPECT_EQ(Attach(alice_, "QORT.HOST.PROCS"), a);
  EXPECT_EQ(At(a).active, 1);

  // One reference for each user: taking up the old attachment again must not leave a third one
  // behind, or the two releases below would not free the object.
  EXPECT_EQ(Obj(a).referenceCount, 2);

  // RELEASE of both frees the object.
  const long objectIndex = At(b).objectIndex;
  // The index was read beforehand because the object is looked up directly from here on, while the
  // attachments that led to it are being released.
  EXPECT_EQ(TNUV_Detach(data_, alice_, from, 1), 1);
  EXPECT_EQ(data_->objects.at(static_cast<size_t>(objectIndex)).referenceCount, 1);
  EXPECT_EQ(TNUV_Detach(data_, bob_, from, 1), 1);
  EXPECT_EQ(ObjectsInUse(), 0);
}

// Shows that RELEASE gives back one reference at a time, so an object resolved twice needs two
// releases even when a single attachment stands behind it.
TEST_F(Attachments, ReleaseOfTheLastReferenceFreesTheObject) {
  const long a = Attach(alice_, "QORT.HOST.PROCS");
  ASSERT_GE(a, 0);
  // Read while the object still exists; its entity's objectCount is checked after the object is
  // gone.
  const long entity = Obj(a).entityIndex;
  const int32_t from[3] = {0, 0, Obj(a).objectId};
  // Resolved twice by one user: two references, one attachment reused.
  const long u = At(a).userIndex;
  // Only the first half of an attach: it finds the object again and raises referenceCount from 1
  // to 2, with no call to TNUV_AddAttachment.
  EXPECT_GE(TNUV_AttachCollection(data_, "QORT.HOST.PROCS", u, alice_, "", nullptr, nullptr), 0);
  EXPECT_EQ(Obj(a).referenceCount, 2);
  EXPECT_EQ(TNUV_Detach(data_, alice_, from, 1), 1);
  EXPECT_EQ(ObjectsInUse(), 1);
  EXPECT_EQ(TNUV_Detach(data_, alice_, from, 1), 1);
  EXPECT_EQ(ObjectsInUse(), 0);
  EXPECT_EQ(data_->entities.at(static_cast<size_t>(entity)).objectCount, 0);
  // A whole user: its attachments and its entry.
  Attach(bob_, "QORT.HOST.PROCS");
  // A null object address means everything the user has. The result 2 is one attachment plus the
  // user entry.
  EXPECT_EQ(TNUV_Detach(data_, bob_, nullptr, 1), 2);
  EXPECT_EQ(ObjectsInUse(), 0);
}

// The same name attached by two users gives two objects, each with one reference and the address
// of its own user as owner.
TEST_F(Attachments, ExclusiveObjectsAreNeverShared) {
  const long a = Attach(alice_, "QORT.HOST.EXCL");
  const long b = Attach(bob_, "QORT.HOST.EXCL");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(At(a).objectIndex, At(b).objectIndex);
  EXPECT_EQ(Obj(a).referenceCount, 1);
  EXPECT_EQ(Obj(a).owner[1], alice_[1]);
  EXPECT_EQ(Obj(b).owner[1], bob_[1]);
  EXPECT_EQ(ObjectsInUse(), 2);
}

TEST_F(Attachments, Options) {
  // Expected state after one attach with the given options. Intervals are in seconds, so 2 minutes
  // gives 120. The order of options matters: in "SUSPEND;REFRESH=30" the attachment has no refresh
  // yet when SUSPEND is read, so the user is stopped, while "REFRESH=30;SUSPEND" suspends the
  // attachment alone. Either way collectNow is 0. An interval with words left over, as in
  // "SYNCH=10 seconds and more", is not taken and the default 45 stays.
  struct Case {
    const char* options;
    int32_t refresh, suspended, stopped, collectNow, persistent, synch;
  } cases[] = {
      {"", -1, 0, 0, 1, 0, 45},
      {"REFRESH=30", 30, 0, 0, 1, 0, 45},
      {"refresh interval 2 minutes", 120, 0, 0, 1, 0, 45},
      {"SUSPEND;REFRESH=30", 30, 0, 1, 0, 0, 45},
      {"REFRESH=30;SUSPEND", 30, 1, 0, 0, 0, 45},
      {"PERSISTENT", -1, 0, 0, 1, 1, 45},
      {"SYNCH INTERVAL 2 min", -1, 0, 0, 1, 0, 120},
      {"SYNCH=10 seconds and more", -1, 0, 0, 1, 0, 45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // Two null addresses clear out all users and objects, so no interval, stop or persistent mark
    // is carried over from the case before.
    TNUV_Detach(data_, nullptr, nullptr, 1);
    const long a = Attach(alice_, "QORT.HOST.PROCS", c.options);
    ASSERT_GE(a, 0);
    const TNUV_USER& u = data_->users.at(static_cast<size_t>(At(a).userIndex));
    EXPECT_EQ(At(a).refreshInterval, c.refresh);
    EXPECT_EQ(At(a).suspended, c.suspended);
    EXPECT_EQ(u.stopped, c.stopped);
    EXPECT_EQ(At(a).collectNow, c.collectNow);
    EXPECT_EQ(Obj(a).persistent, c.persistent);
    EXPECT_EQ(u.synchInterval, c.synch);
    TSL_ResetStatus(0);
  }
}

// The same commands act on different levels. Without a refresh interval of its own an attachment
// follows its user, and the commands change the user entry; once TNUV_SetRefresh has given it one,
// they change only the attachment.
TEST_F(Attachments, ScheduleCommands) {
  const long a = Attach(alice_, "QORT.HOST.PROCS");
  ASSERT_GE(a, 0);
  const long id = Obj(a).objectId;
  TNUV_USER& u = data_->users.at(static_cast<size_t>(At(a).userIndex));
  // Following the user's synch: NOW, SUSPEND and RESUME act on the user.
  EXPECT_EQ(TNUV_CollectNow(data_, alice_, id), 0);
  EXPECT_EQ(u.synchNow, 1);
  EXPECT_EQ(TNUV_Suspend(data_, alice_, id), 0);
  EXPECT_EQ(u.stopped, 1);
  // Object id 0 addresses the user as a whole instead of one object.
  EXPECT_EQ(TNUV_Resume(data_, alice_, 0), 0);
  EXPECT_EQ(u.stopped, 0);
  // With its own refresh, on the attachment.
  EXPECT_EQ(TNUV_SetRefresh(data_, alice_, id, "5", "minutes"), 0);
  EXPECT_EQ(At(a).refreshInterval, 300);
  EXPECT_EQ(TNUV_Suspend(data_, alice_, id), 0);
  EXPECT_EQ(At(a).suspended, 1);
  // The user must stay untouched, since a stop there would also hold up the attachments that
  // follow its synch.
  EXPECT_EQ(u.stopped, 0);
  EXPECT_EQ(TNUV_Resume(data_, alice_, id), 0);
  EXPECT_EQ(At(a).suspended, 0);
  EXPECT_EQ(TNUV_SetSynch(data_, alice_, "90", ""), 0);
  EXPECT_EQ(u.synchInterval, 90);

  // The calls run while the array is initialised, in the order written, and each adds its message
  // to the status list; that is why the texts are read once afterwards and searched for all five.
  // Bob has not attached anything here, so he has no user entry, and id + 100 belongs to no
  // object.
  struct Refused {
    int rc;
    const char* text;
  } refused[] = {
      {TNUV_SetRefresh(data_, alice_, 0, "5", ""), "Invalid handle specified"},
      {TNUV_SetRefresh(data_, bob_, id, "5", ""), "Object ID not found"},
      {TNUV_CollectNow(data_, alice_, id + 100), "Invalid Object ID"},
      {TNUV_Suspend(data_, bob_, 0), "User Object not found 11.22"},
      {TNUV_SetSynch(data_, bob_, "5", ""), "User object is not connected"},
  };
  const std::string texts = Texts();
  for (const auto& r : refused) {
    EXPECT_EQ(r.rc, -1) << r.text;
    EXPECT_NE(texts.find(r.text), std::string::npos) << r.text << "\n" << texts;
  }
}

TEST_F(Attachments, BindVariablesAreSubstitutedAndAlterPreparesAgain) {
  // MAXARRAY of TOP is 3, so the fourth value is dropped and the attach still succeeds. The name
  // UNKNOWN, which TOPN does not define, is passed over without an error.
  const long a = Attach(alice_, "QORT.HOST.TOPN", "TOP=1,2,3,4;UNKNOWN=5");
  ASSERT_GE(a, 0);
  const TNUV_BINDVAR& top = Obj(a).bindVars.at(0);
  EXPECT_EQ(top.valueCount, 3);
  const int32_t from[3] = {0, 0, Obj(a).objectId};
  // The "-" operator removes the value 2 from 1,2,3 and leaves two. The object is addressed by its
  // id here and by its name in the next call, with a null address.
  EXPECT_EQ(TNUV_AlterObject(data_, alice_, from, nullptr, "TOP-2"), 0) << Texts();
  EXPECT_EQ(Obj(a).bindVars.at(0).valueCount, 2);
  // "=" replaces the whole list, so one value is left whatever was bound before.
  EXPECT_EQ(TNUV_AlterObject(data_, alice_, nullptr, "HOST.TOPN", "TOP=7"), 0) << Texts();
  EXPECT_EQ(Obj(a).bindVars.at(0).valueCount, 1);
  EXPECT_EQ(TNUV_AlterObject(data_, alice_, nullptr, "HOST.NONE", "TOP=7"), -1);
}

TEST_F(Attachments, RefusedAttaches) {
  const long u = TNUV_AttachUser(data_, alice_, "");
  // List words such as ACTIVE are recognised in any case and return TNUV_LISTWORD, not an object.
  // An empty text means that only the return code is compared.
  struct Case {
    const char* name;
    long rc;
    const char* text;
  } cases[] = {
      {"ACTIVE", TNUV_LISTWORD, ""},
      {"users", TNUV_LISTWORD, ""},
      {"HOST", -1, "Invalid collection object name HOST"},
      {"QORT..PROCS", -1, "Invalid collection object name QORT..PROCS"},
      {"QORT.NOSUCH.PROCS", -1, ""},
      {"QORT.HOST.NOSUCH", -1, ""},
      {"QORT.HOST.TOPN", -1, "No bind operator specified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSL_ResetStatus(0);
    // TOPN is a valid name, so this case has to fail on its options: "TOP 5" holds no operator
    // after the variable's name.
    const char* options = std::strcmp(c.name, "QORT.HOST.TOPN") == 0 ? "TOP 5" : "";
    EXPECT_EQ(TNUV_AttachCollection(data_, c.name, u, alice_, options, nullptr, nullptr), c.rc);
    if (*c.text != 0) {
      EXPECT_NE(Texts().find(c.text), std::string::npos) << Texts();
    }
  }
  // A refused attach must not leave a half-built object occupying a slot.
  EXPECT_EQ(ObjectsInUse(), 0);

  // A derivation that cannot be computed refuses the activation.
  TSL_ResetStatus(0);
  const long o = TNUV_AttachCollection(data_, "QORT.HOST.BADDERIVE", u, alice_, "", nullptr, nullptr);
  ASSERT_GE(o, 0) << Texts();
  // The object itself can be created; the error shows only when an attachment is activated,
  // because that is when the merge with its derived columns is set up.
  EXPECT_EQ(TNUV_AddAttachment(data_, o, u, alice_, nullptr, "", 1), -1);
  EXPECT_NE(Texts().find("Derived column X: INTERVALVALUE needs 2 values and has 1"), std::string::npos) << Texts();
}

}  // namespace
