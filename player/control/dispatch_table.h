// The control's late-bound members as one table: a row per property and per method, with its
// name, its DISPID, its kind, the types of its arguments and the functions that read, write or
// call it. The dispatch code (player_dispatch.cpp) reads the rows: it checks the argument count,
// converts the arguments, writes the transcript line and fills the result, so a new member is one
// row here and nothing else.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace vz::player {

class PlayerControl;

enum class MemberKind { Property, Method };

// How an argument (or a property's new value) is read from its VARIANT.
enum class ArgType {
    Text,
    Number,
    Flag,
    TextInPlace, // a view of the argument's own BSTR when it holds one: no copy
};

inline constexpr UINT kMaxArgs = 2;

// One converted argument; the field its type names is set.
struct OpArg {
    std::wstring text;
    std::wstring_view view; // TextInPlace
    long number = 0;
    bool flag = false;
};

struct OpArgs {
    OpArg at[kMaxArgs];
    const OpArg& operator[](UINT i) const { return at[i]; }
};

// What a member's function hands back: nothing, a value for the caller, or a failure with the
// reason the caller reads (DISP_E_EXCEPTION).
struct OpResult {
    enum class Type { Nothing, Text, Number, Flag, Failure };

    static OpResult none() { return {}; }
    static OpResult ofText(std::wstring value) { return {Type::Text, std::move(value)}; }
    static OpResult ofNumber(long value) { return {Type::Number, {}, value}; }
    static OpResult ofFlag(bool value) { return {Type::Flag, {}, 0, value}; }
    static OpResult failure(std::wstring why) { return {Type::Failure, std::move(why)}; }

    Type type = Type::Nothing;
    std::wstring text; // Text: the value; Failure: the reason
    long number = 0;
    bool flag = false;
    bool secretArgs = false; // the transcript shows a placeholder for each argument
};

using MemberFunction = OpResult (*)(PlayerControl& control, const OpArgs& args);

struct DispatchMember {
    const wchar_t* name;
    DISPID id;
    MemberKind kind;
    UINT arity;              // a method's argument count; a property's put takes one value
    ArgType types[kMaxArgs]; // a method's arguments; types[0] is a property's value
    MemberFunction get;      // property
    MemberFunction put;      // property; null when read-only
    MemberFunction call;     // method
};

// Friend of PlayerControl: the rows' functions reach its state.
class DispatchTable {
public:
    static std::span<const DispatchMember> members();

private:
    static OpResult gotoFrame(PlayerControl& control, long zeroBasedFrame);
    static OpResult setScaleMode(PlayerControl& control, long mode);
};

} // namespace vz::player
