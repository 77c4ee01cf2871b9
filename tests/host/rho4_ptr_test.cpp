// Tests of the reference-counting pointer: copies, casts, reset order and null pointees.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "rho4/exceptions.h"
#include "rho4/refcounted.h"
#include "host/rho4_testutil.h"

namespace {

using rho4::RHOPtr;
using rho4::RHOPtrNotNull;

// Counts its own destructions.
class Tracked : public rho4::RefCounted {
public:
    // The counter must outlive the object, because the destructor writes through this raw pointer.
    explicit Tracked(int* destroyed) : mDestroyed(destroyed) {}

protected:
    // Protected, so a test cannot delete a Tracked itself: the object goes when its last reference
    // is released, and the counter shows the moment.
    ~Tracked() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

// Adds only a second dynamic type, so that a cast down from Tracked can both succeed and fail.
class Derived : public Tracked {
public:
    using Tracked::Tracked;
};

TEST(Rho4Ptr, CopiesAddAndDestructionsReleaseReferences) {
    int destroyed = 0;
    auto* object = new Tracked(&destroyed);
    {
        RHOPtr<Tracked> a(object);
        EXPECT_EQ(object->GetRefCount(), 1u);
        {
            RHOPtr<Tracked> b = a;
            RHOPtr<Tracked> c;
            c = b;
            // One reference each for a, b and c.
            EXPECT_EQ(object->GetRefCount(), 3u);
            RHOPtr<Tracked> d = std::move(c);
            EXPECT_FALSE(c);
            // The move hands c's reference to d, so the count stays at 3 and c is null.
            EXPECT_EQ(object->GetRefCount(), 3u);
        }
        // The inner block released b and d, while c held nothing: 3 - 2 = 1.
        EXPECT_EQ(object->GetRefCount(), 1u);
        const auto& self = a;
        a = self; // self-assignment keeps the pointee
        EXPECT_EQ(a.Get(), object);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(Rho4Ptr, ConvertsToBaseAndCastsBack) {
    int destroyed = 0;
    RHOPtr<Derived> derived(new Derived(&destroyed));
    RHOPtr<Tracked> base = derived;
    EXPECT_EQ(derived->GetRefCount(), 2u);
    EXPECT_EQ(rho4::DynamicPtrCast<Derived>(base), derived);
    RHOPtr<Tracked> other(new Tracked(&destroyed));
    // The pointee really is a plain Tracked, so the cast yields null instead of throwing.
    EXPECT_FALSE(rho4::DynamicPtrCast<Derived>(other));
    // Only this pointer held the second object, so it dies here; derived and base keep the first
    // alive, hence 1.
    other.Reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(Rho4Ptr, ResetAddsBeforeItReleases) {
    int destroyed = 0;
    RHOPtr<Tracked> a(new Tracked(&destroyed));
    Tracked* first = a.Get();
    // The count is 1 here. Releasing before adding would take it to 0 and destroy the object that
    // is about to be kept.
    a.Reset(first); // same pointee: must survive
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(first->GetRefCount(), 1u);

    auto* second = new Tracked(&destroyed);
    a.Reset(second);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(second->GetRefCount(), 1u);
    a.Reset(nullptr);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(a.Get(), nullptr);
}

TEST(Rho4Ptr, NullPointeeThrowsNullPtrAndReports) {
    RHOPtr<Tracked> empty;
    int destroyed = 0;
    RHOPtr<Tracked> full(new Tracked(&destroyed));
    EXPECT_EQ(full.GetPointeeNotNull(), full.Get());

    // The captured text below exists only while reporting is on, so this is a precondition.
    ASSERT_TRUE(rho4::IsErrorReportingEnabled());
    testing::internal::CaptureStderr();
    EXPECT_THROW(empty.GetPointeeNotNull(), rho4::ExBase::NullPtr);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Null pointer"), std::string::npos) << report;

    // With reporting off a null access still throws, but stderr stays empty.
    rho4test::ReportingOff off;
    testing::internal::CaptureStderr();
    EXPECT_THROW(empty->GetRefCount(), rho4::ExBase::NullPtr);
    EXPECT_THROW(*empty, rho4::ExBase::NullPtr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Rho4Ptr, NullPtrIsAnExBase) {
    rho4test::ReportingOff off;
    try {
        RHOPtr<Tracked>().GetPointeeNotNull();
        FAIL() << "no exception";
    } catch (const rho4::ExBase& e) {
        // The message names the method that met the null.
        EXPECT_NE(std::string(e.what()).find("GetPointeeNotNull"), std::string::npos);
    }
}

TEST(Rho4Ptr, NotNullPointerRejectsNull) {
    rho4test::ReportingOff off;
    // The cast selects the raw pointer constructor; the next line goes through the one taking an
    // RHOPtr.
    EXPECT_THROW(RHOPtrNotNull<Tracked>(static_cast<Tracked*>(nullptr)), rho4::ExBase::NullPtr);
    EXPECT_THROW(RHOPtrNotNull<Tracked>(RHOPtr<Tracked>()), rho4::ExBase::NullPtr);

    int destroyed = 0;
    {
        RHOPtrNotNull<Tracked> a(new Tracked(&destroyed));
        RHOPtrNotNull<Tracked> b = std::move(a); // copies: a still holds the pointee
        EXPECT_EQ(a.Get(), b.Get());
        EXPECT_EQ(b->GetRefCount(), 2u);
    }
    EXPECT_EQ(destroyed, 1);
}

} // namespace
