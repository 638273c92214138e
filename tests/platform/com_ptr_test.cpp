// The COM ownership types: ComPtr keeps exactly one reference per owner (proved with a fake that
// counts AddRef/Release), Bstr and Variant free what they own and copy deeply.
#include "platform/com_ptr.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using vz::Bstr;
using vz::ComPtr;
using vz::Variant;

class CountingUnknown final : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override {
        ++addRefs;
        return ++refs;
    }
    STDMETHODIMP_(ULONG) Release() override {
        ++releases;
        return --refs;
    }
    ULONG refs = 1; // the test's own reference
    int addRefs = 0;
    int releases = 0;
};

// Catches: a leaked or doubly released reference in construction, copy, move, assignment,
// attach/detach and put().
TEST(ComPtr, KeepsExactlyOneReferencePerOwner) {
    CountingUnknown object;
    {
        ComPtr<IUnknown> a(&object);
        EXPECT_EQ(object.refs, 2u);
        ComPtr<IUnknown> b = a;
        EXPECT_EQ(object.refs, 3u);
        ComPtr<IUnknown> c = std::move(b);
        EXPECT_EQ(object.refs, 3u);
        EXPECT_FALSE(b);
        c = a; // same object: still one reference per owner
        EXPECT_EQ(object.refs, 3u);
        c = nullptr;
        EXPECT_EQ(object.refs, 2u);
        a = a; // self-assignment keeps the reference
        EXPECT_EQ(object.refs, 2u);
        IUnknown* raw = a.detach();
        EXPECT_EQ(object.refs, 2u);
        c.attach(raw); // adopts without AddRef
        EXPECT_EQ(object.refs, 2u);
        ComPtr<IUnknown> d;
        ASSERT_EQ(c.as(d), S_OK);
        EXPECT_EQ(object.refs, 3u);
        *d.put() = nullptr; // put() releases what was held
        EXPECT_EQ(object.refs, 2u);
    }
    EXPECT_EQ(object.refs, 1u);
    EXPECT_EQ(object.addRefs, object.releases);
}

// Catches: as() on an empty pointer crashing instead of failing.
TEST(ComPtr, QueryOnEmptyPointerFails) {
    ComPtr<IUnknown> empty;
    ComPtr<IUnknown> out;
    EXPECT_EQ(empty.as(out), E_POINTER);
    EXPECT_FALSE(out);
}

// Catches: Bstr losing embedded zeros, sharing storage between copies, or mishandling null.
TEST(Bstr, OwnsAndCopiesItsText) {
    const std::wstring text(L"a\0b", 3);
    Bstr one(text);
    EXPECT_EQ(one.length(), 3u);
    EXPECT_EQ(one.str(), text);
    Bstr two = one;
    EXPECT_NE(two.get(), one.get());
    EXPECT_EQ(two.str(), text);
    Bstr moved = std::move(two);
    EXPECT_EQ(two.get(), nullptr);
    EXPECT_EQ(moved.str(), text);
    Bstr empty;
    EXPECT_EQ(empty.str(), L"");
    EXPECT_EQ(empty.length(), 0u);
    *empty.put() = SysAllocString(L"out");
    EXPECT_EQ(empty.view(), L"out");
    BSTR taken = empty.detach();
    EXPECT_EQ(empty.get(), nullptr);
    Bstr adopted = Bstr::attach(taken);
    EXPECT_EQ(adopted.str(), L"out");
}

// Catches: Variant conversions giving wrong values, or a copy sharing the BSTR of the original.
TEST(Variant, ConvertsAndCopiesDeeply) {
    struct Case {
        Variant value;
        std::wstring text;
        long number;
    };
    Case cases[] = {
        {Variant::fromString(L"42"), L"42", 42},
        {Variant::fromLong(-7), L"-7", -7},
    };
    for (Case& c : cases) {
        std::wstring text;
        long number = 0;
        EXPECT_TRUE(c.value.toString(text));
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(c.value.toLong(number));
        EXPECT_EQ(number, c.number);
    }
    bool flag = false;
    EXPECT_TRUE(Variant::fromBool(true).toBool(flag));
    EXPECT_TRUE(flag);
    long number = 0;
    EXPECT_FALSE(Variant::fromString(L"not a number").toLong(number));

    Variant original = Variant::fromString(L"text");
    Variant copy = original;
    EXPECT_EQ(copy.type(), VT_BSTR);
    EXPECT_NE(copy.get()->bstrVal, original.get()->bstrVal);
    Variant moved = std::move(copy);
    EXPECT_EQ(copy.type(), VT_EMPTY);
    std::wstring text;
    EXPECT_TRUE(moved.toString(text));
    EXPECT_EQ(text, L"text");
}

} // namespace
