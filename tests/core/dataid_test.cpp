// Tests of DataID and its elements: order, equality, postfixes, appended elements, broken preconditions.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/dataidtestsupport.h"
#include "quillcompiler/dataid.h"

namespace {

using quill::compiler::CompilerCore;
using quill::compiler::core::DataID;
using quill::compiler::core::DataIDTestPeer;
using quill::compiler::core::sharedstring;
using quill::compiler::testsupport::MakeFrontEndID;
using quill::compiler::testsupport::MakeLibRef;

// Builds small identities out of tagged and front-end elements and checks how they compare, hash,
// join, extend, copy and fail. OrderedIDs supplies one ascending list which the order test and the
// hash test both walk, calling it again where equal ids must be built separately. Expected
// compiler tags are written as text, last element first, with FrontEndTag supplying the part that
// starts with a LibRef. Many tests read the source id again after changing a copy or a result,
// because identities can share their element lists and a change must not show through.
std::string Str(const sharedstring& s) { return s; }

// The compiler tag of one front-end element whose LibRef is MakeLibRef(first).
std::string FrontEndTag(std::uint8_t first, const std::string& rest) {
    // The LibRef text comes first with no separator, so a rest of "port_0" stands for front-end
    // postfix "port", an empty internal tag and instance number 0.
    return MakeLibRef(first).Serialize() + rest;
}

TEST(DataID, InvalidIDHasNoElementsAndOrdersFirst) {
    const DataID& lInvalid = DataID::kInvalidDataID;
    EXPECT_FALSE(lInvalid.IsValid());
    EXPECT_EQ(lInvalid, DataID());
    EXPECT_EQ(lInvalid.Compare(DataID()), 0);
    // The element count is compared first, so zero elements order below one element whatever that
    // one holds.
    EXPECT_LT(lInvalid, DataID(sharedstring("a")));
    EXPECT_LT(lInvalid, DataID(MakeFrontEndID(1), sharedstring()));
    EXPECT_EQ(lInvalid.GetDataIDTypeTag(), 0u);
    // Of the texts read here this is the one that is not empty: without an element there is no tag
    // and instance number to join, and a fixed word is returned.
    EXPECT_EQ(Str(lInvalid.GetCompositePostfix()), "InvalidData");
    EXPECT_EQ(Str(lInvalid.GetPostfix()), "");
    EXPECT_EQ(Str(lInvalid.GetFrontEndTag()), "");
    EXPECT_EQ(Str(lInvalid.GetCompilerTag("|")), "");
}

// Ids listed in ascending order: fewer elements first, then from the last element backwards.
std::vector<DataID> OrderedIDs() {
    const DataID lOuterA(sharedstring("A"));
    const DataID lOuterB(sharedstring("B"));
    const DataID lInnerFE(MakeFrontEndID(5, "x"), sharedstring());
    // This id has the same tag as a later entry of the list and differs from it only by instance
    // number 1 instead of 0. The number is set in place on the last element, so the element must
    // exist first.
    DataID lInstance1(sharedstring("t"));
    lInstance1.SetInstanceNumber(1);
    // The position in this list is the expected rank. A new entry must go where it keeps the list
    // strictly ascending and must equal no other entry, since the callers expect equality only
    // where both indexes are the same.
    return {
        DataID(),
        DataID(MakeFrontEndID(1), sharedstring()),
        DataID(MakeFrontEndID(1, "p"), sharedstring()),
        DataID(MakeFrontEndID(2), sharedstring()),
        DataID(sharedstring("t")),  // tag CompilerCore orders after tag 0
        DataID(sharedstring("zzz")),
        DataID(MakeFrontEndID(1), sharedstring("t")),  // LibRef before internal tag
        lInstance1,  // the instance number counts before everything else
        lOuterA + lInnerFE,
        lOuterB + lInnerFE,  // equal last elements: the first ones decide
        lOuterA + DataID(sharedstring("a")),
        DataID(sharedstring("z")) + lOuterA + lInnerFE,
    };
}

TEST(DataID, OrderIsAStrictWeakOrderOverElementCountThenElementsFromTheLast) {
    const std::vector<DataID> lIDs = OrderedIDs();
    for (std::size_t i = 0; i < lIDs.size(); ++i) {
        for (std::size_t j = 0; j < lIDs.size(); ++j) {
            // For i = 2 and j = 5 this gives -1, for the swapped pair 1, and 0 on the diagonal, so
            // each pair is checked in both directions.
            const int lExpected = i < j ? -1 : i > j ? 1 : 0;
            const int lOrder = lIDs[i].Compare(lIDs[j]);
            // Only the sign of Compare is checked, not its size: a result of 7 becomes 1 - 0 = 1.
            EXPECT_EQ((lOrder > 0) - (lOrder < 0), lExpected) << i << " vs " << j;
            EXPECT_EQ(lIDs[i] < lIDs[j], i < j) << i << " vs " << j;
            EXPECT_EQ(lIDs[i] == lIDs[j], i == j) << i << " vs " << j;
            EXPECT_EQ(lIDs[i] != lIDs[j], i != j) << i << " vs " << j;
        }
    }
    std::map<DataID, std::size_t> lByID;
    for (std::size_t i = 0; i < lIDs.size(); ++i) lByID.emplace(lIDs[i], i);
    // These ids are built anew, yet each equals a key already stored. emplace then inserts nothing
    // and keeps the first index, so no value of 100 or more may show up below.
    for (std::size_t i = 0; i < lIDs.size(); ++i) lByID.emplace(OrderedIDs()[i], 100 + i);
    ASSERT_EQ(lByID.size(), lIDs.size());
    std::size_t lNext = 0;
    // A map iterates in ascending key order, so the stored indexes must come out as 0, 1, 2 and so
    // on, up to 11 for the twelve ids.
    for (const auto& [lID, lIndex] : lByID) EXPECT_EQ(lIndex, lNext++);
}

TEST(DataID, SeparatelyBuiltEqualIdentitiesAreEqual) {
    // Both sides come from their own constructor calls, so equality has to follow from LibRef,
    // postfix and tag rather than from a common element object.
    EXPECT_EQ(DataID(MakeFrontEndID(3, "port"), sharedstring("t")),
              DataID(MakeFrontEndID(3, "port"), sharedstring("t")));
    const DataID lOuter(sharedstring("outer"));
    const DataID lInner(MakeFrontEndID(1), sharedstring());
    EXPECT_EQ(lOuter + lInner, DataID(sharedstring("outer")) + DataID(MakeFrontEndID(1), sharedstring()));
    // Lists that share their element objects.
    const DataID lJoined = lOuter + lInner;
    EXPECT_EQ(lJoined, lOuter + lInner);
    EXPECT_EQ(lJoined, DataID(lJoined));
}

// Equal identities hash alike however they were built, so that hashed containers find them.
TEST(DataID, EqualIdentitiesHashAlike) {
    // Two calls give two lists with equal contents. The ids of the first become the keys and those
    // of the second are used for the lookups.
    const std::vector<DataID> lFirst = OrderedIDs();
    const std::vector<DataID> lSecond = OrderedIDs();
    std::unordered_map<DataID, std::size_t, quill::compiler::core::DataIDHash> lByID;
    for (std::size_t i = 0; i < lFirst.size(); ++i) {
        EXPECT_EQ(lFirst[i].Hash(), lSecond[i].Hash()) << i;
        lByID.emplace(lFirst[i], i);
    }
    for (std::size_t i = 0; i < lSecond.size(); ++i) {
        const auto lFound = lByID.find(lSecond[i]);
        // The assertion ends the test on a miss, because the next line would otherwise dereference
        // end().
        ASSERT_NE(lFound, lByID.end()) << i;
        EXPECT_EQ(lFound->second, i);
    }
    // A postfix added later, an element appended or joined: the same identity, the same hash.
    const DataID lOuter(sharedstring("outer"));
    // The first pair builds "ab" at once and as "a" plus "b". A hash taken over the separate
    // pieces, or one kept from before the postfix was added, would tell the two apart.
    const std::pair<DataID, DataID> kSame[] = {
        {DataID(sharedstring("ab")), DataID(sharedstring("a")) + sharedstring("b")},
        {lOuter.WithElement(sharedstring("t")), lOuter + DataID(sharedstring("t"))},
        {DataID(MakeFrontEndID(3, "port"), sharedstring("t")), DataID(MakeFrontEndID(3, "port"), sharedstring("t"))},
    };
    for (const auto& [lOne, lOther] : kSame) {
        // Equality is asserted first, since only equal ids are required to share a hash.
        ASSERT_EQ(lOne, lOther);
        EXPECT_EQ(lOne.Hash(), lOther.Hash());
    }
    EXPECT_EQ(DataID().Hash(), DataID::kInvalidDataID.Hash());
}

TEST(DataID, PostfixExtendsTheLastElement) {
    const DataID lFrontEnd(MakeFrontEndID(1, "port"), sharedstring());
    EXPECT_EQ(lFrontEnd.GetDataIDTypeTag(), 0u);

    // An empty postfix must not count as an internal tag; otherwise the front-end element would
    // change its type tag from 0 to CompilerCore and stop being equal to its source.
    const DataID lUnchanged = lFrontEnd + sharedstring();
    EXPECT_EQ(lUnchanged.GetDataIDTypeTag(), 0u);
    EXPECT_EQ(lUnchanged, lFrontEnd);

    const DataID lTemp = lFrontEnd + sharedstring("_temp_");
    // The postfix constructor extends the tag in the same way as operator+. "_temp_" and "_INIT"
    // are joined as they are, which gives the double underscore in "_temp__INIT".
    const DataID lTempInit = DataID(lTemp, sharedstring("_INIT"));
    EXPECT_EQ(lTemp.GetDataIDTypeTag(), static_cast<std::uint32_t>(CompilerCore));
    EXPECT_EQ(Str(lTemp.GetPostfix()), "_temp_");
    EXPECT_EQ(Str(lTempInit.GetPostfix()), "_temp__INIT");
    EXPECT_EQ(Str(lTempInit.GetFrontEndTag()), "port");
    // Still one element.
    EXPECT_EQ(Str(lTempInit.GetCompilerTag("|")), FrontEndTag(1, "port_temp__INIT_0"));
    // The origin is unchanged.
    EXPECT_EQ(Str(lFrontEnd.GetPostfix()), "");
    EXPECT_EQ(Str(lTemp.GetPostfix()), "_temp_");

    DataID lInPlace(lTemp);
    // The in-place form changes an element that was copied from lTemp, so lTemp is read again
    // afterwards to show that it kept its own tag.
    lInPlace += sharedstring("_x");
    EXPECT_EQ(Str(lInPlace.GetPostfix()), "_temp__x");
    EXPECT_EQ(Str(lTemp.GetPostfix()), "_temp_");
}

TEST(DataID, WithElementAppendsOneNewElement) {
    const DataID lBase(MakeFrontEndID(1, "port"), sharedstring());
    // Adding a string with + lengthens the last tag, while WithElement opens a new element. The
    // compiler tag therefore has two parts here, the new one in front.
    const DataID lWith = lBase.WithElement(sharedstring("_param"));
    EXPECT_EQ(Str(lWith.GetCompilerTag("|")), "_param_0|" + FrontEndTag(1, "port_0"));
    EXPECT_EQ(Str(lWith.GetPostfix()), "_param");
    // The postfix and the front-end tag are read from the last element. That one has no front-end
    // id, so "port" of the first element does not appear.
    EXPECT_EQ(Str(lWith.GetFrontEndTag()), "");
    EXPECT_EQ(lWith.GetDataIDTypeTag(), static_cast<std::uint32_t>(CompilerCore));
    EXPECT_LT(lBase, lWith);
    EXPECT_EQ(Str(lBase.GetCompilerTag("|")), FrontEndTag(1, "port_0"));

    // AppendElement may start from an invalid id, unlike += with a postfix, which needs an element
    // to extend. It returns the id it changed, so the calls can be chained.
    DataID lInPlace;
    lInPlace.AppendElement(sharedstring("a")).AppendElement(sharedstring("b"));
    EXPECT_EQ(Str(lInPlace.GetCompilerTag("/")), "b_0/a_0");
    EXPECT_EQ(lInPlace, DataID(sharedstring("a")) + DataID(sharedstring("b")));

    DataID lTwice(lInPlace);
    // The right operand is the very object being changed. It has to be taken as it was before the
    // call, two elements, so that the result has exactly four.
    lTwice += lTwice;
    EXPECT_EQ(Str(lTwice.GetCompilerTag("/")), "b_0/a_0/b_0/a_0");
    EXPECT_EQ(Str(lInPlace.GetCompilerTag("/")), "b_0/a_0");
}

TEST(DataID, CopiesAreUnchangedByChangesToAnother) {
    const DataID lOriginal = DataID(sharedstring("outer")) + DataID(MakeFrontEndID(1), sharedstring("t"));
    DataID lNumbered(lOriginal);
    // The number applies to the last element alone: "t_0" becomes "t_3" while "outer_0" stays as
    // it is.
    lNumbered.SetInstanceNumber(3);
    DataID lExtended(lOriginal);
    lExtended += DataID(sharedstring("more"));
    DataID lAssigned;
    lAssigned = lOriginal;
    lAssigned.AppendElement(sharedstring("e"));

    EXPECT_EQ(Str(lOriginal.GetCompositePostfix()), "t_0");
    EXPECT_EQ(Str(lNumbered.GetCompositePostfix()), "t_3");
    EXPECT_EQ(Str(lNumbered.GetCompilerTag("|")), FrontEndTag(1, "t_3|outer_0"));
    EXPECT_EQ(Str(lOriginal.GetCompilerTag("|")), FrontEndTag(1, "t_0|outer_0"));
    EXPECT_EQ(Str(lExtended.GetCompilerTag("|")), "more_0|" + FrontEndTag(1, "t_0|outer_0"));
    EXPECT_EQ(Str(lAssigned.GetPostfix()), "e");
    // Both ids have two elements, so the last ones are compared, and instance 0 orders before
    // instance 3.
    EXPECT_LT(lOriginal, lNumbered);

    // From here on only the target of each move is read; nothing is expected of the id that was
    // moved from.
    DataID lMoved(std::move(lNumbered));
    EXPECT_EQ(Str(lMoved.GetCompositePostfix()), "t_3");
    DataID lSwapped(sharedstring("s"));
    lSwapped = std::move(lMoved);
    EXPECT_EQ(Str(lSwapped.GetCompositePostfix()), "t_3");
}

// Identities as deep as the nesting of inlined compounds: each extends the one before it, which
// it shares; they order, name and release (one entry after the other) like short ones.
TEST(DataID, DeepIdentitiesShareTheListTheyExtend) {
    // At this depth a recursive release could exhaust the stack. Copying the whole list for each
    // level would also mean about 200000 * 200000 / 2, or 20 billion, elements.
    constexpr int kDepth = 200000;
    std::vector<DataID> lLevels;
    lLevels.reserve(kDepth);
    DataID lCall(sharedstring("call"));
    for (int i = 0; i < kDepth; ++i) {
        // The id is stored before it is extended, so level i has i + 1 elements. The last level
        // has 200000 and lCall ends with 200001.
        lLevels.push_back(lCall);
        lCall = lCall + DataID(sharedstring("call"));
    }
    DataID lFirst = lCall + DataID(sharedstring("op"));
    lFirst.SetInstanceNumber(1);
    DataID lSecond = lCall + DataID(sharedstring("op"));
    lSecond.SetInstanceNumber(2);
    // The counts are equal, so the last elements decide through their instance numbers 1 and 2
    // before the long common part matters.
    EXPECT_LT(lFirst, lSecond);
    EXPECT_LT(lLevels.back(), lFirst);
    EXPECT_EQ(lCall, lLevels.back() + DataID(sharedstring("call")));
    EXPECT_EQ(Str(lFirst.GetCompositePostfix()), "op_1");
    // Level 0 is the first element, at the far end of the list from the last one. It was made from
    // a tag alone, so its LibRef is empty.
    EXPECT_EQ(Str(DataIDTestPeer::GetLibRefAtStackLevel(lFirst, 0).Serialize()), "");
    // A postfix changes the last element only.
    EXPECT_EQ(Str((lFirst + sharedstring("x")).GetCompositePostfix()), "opx_1");
    // The shorter ids are dropped while lFirst still uses the list they share. After the next two
    // lines lFirst is its last owner, so leaving the test releases the whole depth in one go.
    lLevels.clear();
    lCall = DataID();
    lSecond = DataID();
}

TEST(DataID, CompositePostfixJoinsTagAndInstance) {
    DataID lTagged(sharedstring("abc"));
    lTagged.SetInstanceNumber(3);
    EXPECT_EQ(Str(lTagged.GetCompositePostfix()), "abc_3");
    // The front-end part does not enter the composite postfix. With an empty internal tag only the
    // separator and the instance number are left.
    EXPECT_EQ(Str(DataID(MakeFrontEndID(1), sharedstring()).GetCompositePostfix()), "_0");
    EXPECT_EQ(Str(DataID::DataIDElem().GetCompositePostfix()), "InvalidData");
}

TEST(DataID, TypeTagIsTheLargestOfTheElements) {
    const DataID lFrontEnd(MakeFrontEndID(1), sharedstring());
    EXPECT_EQ((lFrontEnd + lFrontEnd).GetDataIDTypeTag(), 0u);
    // The compiler-made element comes first and the front-end one last, so reading only the last
    // element would wrongly give 0.
    EXPECT_EQ((DataID(sharedstring("c")) + lFrontEnd).GetDataIDTypeTag(),
              static_cast<std::uint32_t>(CompilerCore));
}

TEST(DataID, AssignmentFromAnInvalidIDMakesTheTargetInvalid) {
    // The target starts with an element, so the assignment has to remove something rather than
    // leave an empty id empty.
    DataID lTarget(sharedstring("a"));
    lTarget = DataID::kInvalidDataID;
    EXPECT_FALSE(lTarget.IsValid());
    EXPECT_EQ(lTarget, DataID::kInvalidDataID);
}

// One broken call: name labels the failure message, action performs the call, and condition is the
// exact text the exception must carry.
struct FailureCase {
    const char* name;
    std::function<void()> action;
    const char* condition;
};

TEST(DataID, BrokenPreconditionsThrowTheFailedCondition) {
    const DataID lValid(sharedstring("v"));
    const DataID lInvalid;
    // The condition text tells which operand was checked: an invalid right side is reported as
    // in_rOther, an invalid left side of + as copy. The lambdas hold lValid and lInvalid by
    // reference, so both must outlive this list.
    const std::vector<FailureCase> lCases = {
        {"postfix constructor", [&] { DataID lID(lInvalid, sharedstring("p")); },
         "in_rOtherDataID.IsValid()"},
        {"+ postfix", [&] { (void)(lInvalid + sharedstring("p")); }, "in_rOtherDataID.IsValid()"},
        {"+= postfix", [&] { DataID lID; lID += sharedstring("p"); }, "IsValid()"},
        {"+ invalid", [&] { (void)(lValid + lInvalid); }, "in_rOther.IsValid()"},
        {"invalid +", [&] { (void)(lInvalid + lValid); }, "copy.IsValid()"},
        {"+= invalid", [&] { DataID lID(lValid); lID += lInvalid; }, "in_rOther.IsValid()"},
        {"empty tag", [&] { DataID lID{sharedstring()}; }, "IsValid()"},
        {"invalid front end", [&] { DataID lID{quill::compiler::dmfrontend::DataID(), sharedstring()}; },
         "IsValid()"},
        {"empty element", [&] { (void)lValid.WithElement(sharedstring()); }, "IsValid()"},
        {"instance without element", [&] { DataID lID; lID.SetInstanceNumber(1); }, "IsValid()"},
        {"tag of invalid element", [&] { (void)DataID::DataIDElem().GetCompilerTag("|"); }, "IsValid()"},
    };
    for (const FailureCase& c : lCases) {
        try {
            c.action();
            // This records a failure without throwing, so the cases after it still run.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const std::runtime_error& e) {
            // STREQ compares characters; EXPECT_EQ on two char pointers would compare addresses.
            EXPECT_STREQ(e.what(), c.condition) << c.name;
        }
    }
}

TEST(DataID, LibRefAtStackLevelIsCheckedAgainstTheElementCount) {
    // Level 0 is the front-end element and level 1 the tag "c", so levels count from the first
    // element, opposite to the order in a compiler tag.
    const DataID lID = DataID(MakeFrontEndID(7), sharedstring()) + DataID(sharedstring("c"));
    const quill::datamodel::LibRef& lOuter = DataIDTestPeer::GetLibRefAtStackLevel(lID, 0);
    EXPECT_EQ(quill::datamodel::LibRef::Compare(lOuter, MakeLibRef(7)), 0);
    EXPECT_TRUE(DataIDTestPeer::GetLibRefAtStackLevel(lID, 1).IsEmpty());
    // Both indexes are the first one past the end: 2 for an id of two elements, and 0 for an id
    // without any.
    for (const auto& [lOwner, lIndex] : {std::pair{lID, 2}, std::pair{DataID(), 0}}) {
        try {
            DataIDTestPeer::GetLibRefAtStackLevel(lOwner, lIndex);
            ADD_FAILURE() << "index " << lIndex << " accepted";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
        }
    }
}

TEST(DataIDElem, InternalTagMarksTheElementCompilerMade) {
    // A default element is invalid and yet has the type tag CompilerCore, so the type tag alone
    // does not tell whether an element is valid.
    const DataID::DataIDElem lDefault;
    EXPECT_FALSE(lDefault.IsValid());
    EXPECT_EQ(lDefault.GetTypeTag(), static_cast<std::uint32_t>(CompilerCore));

    const DataID::DataIDElem lFrontEnd(MakeFrontEndID(1, "p"), sharedstring());
    EXPECT_TRUE(lFrontEnd.IsValid());
    EXPECT_EQ(lFrontEnd.GetTypeTag(), 0u);

    // The internal tag alone moves the type tag from 0 to CompilerCore; the front-end id is kept,
    // and the source element still has no tag.
    const DataID::DataIDElem lTagged = lFrontEnd + sharedstring("_a");
    EXPECT_EQ(lTagged.GetTypeTag(), static_cast<std::uint32_t>(CompilerCore));
    EXPECT_EQ(Str(lTagged.GetPostfix()), "_a");
    EXPECT_EQ(Str(lFrontEnd.GetPostfix()), "");
    EXPECT_EQ(lFrontEnd + sharedstring(), lFrontEnd);

    DataID::DataIDElem lExtended(lTagged);
    lExtended += sharedstring("_b");
    EXPECT_EQ(Str(lExtended.GetPostfix()), "_a_b");
    EXPECT_EQ(Str(lTagged.GetPostfix()), "_a");
}

TEST(DataIDElem, OrdersByInstanceThenFrontEndThenInternalTag) {
    DataID::DataIDElem lInstance1(sharedstring("a"));
    lInstance1.SetInstanceNumber(1);
    // The first entry has the largest LibRef byte but type tag 0, which puts it before the tagged
    // ones. Among those, an empty LibRef orders before a filled one, so "b" precedes the "a" that
    // has a LibRef. Instance 1 outweighs all of this.
    const DataID::DataIDElem lOrdered[] = {
        DataID::DataIDElem(MakeFrontEndID(9, "z"), sharedstring()),
        DataID::DataIDElem(sharedstring("a")),
        DataID::DataIDElem(sharedstring("b")),
        DataID::DataIDElem(MakeFrontEndID(1), sharedstring("a")),
        lInstance1,
    };
    for (std::size_t i = 0; i < std::size(lOrdered); ++i) {
        for (std::size_t j = 0; j < std::size(lOrdered); ++j) {
            EXPECT_EQ(lOrdered[i] < lOrdered[j], i < j) << i << " vs " << j;
            EXPECT_EQ(lOrdered[i] == lOrdered[j], i == j) << i << " vs " << j;
        }
    }
}

} // namespace
