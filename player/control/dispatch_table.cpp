// The rows of the control's late-bound members: what each property reads and writes, what each
// method does. Argument counts, conversions and the transcript are the dispatch code's job.
#include "player/control/dispatch_table.h"

#include "player/control/player_control.h"

#include <cstdio>
#include <cwctype>
#include <optional>

namespace vz::player {

namespace {

using enum ArgType;

// A property takes one value, and both type slots hold its type. Rows that pass no setter, such as
// TotalFrames and ReadyState, keep put null.
DispatchMember property(const wchar_t* name, DISPID id, ArgType value, MemberFunction get,
                        MemberFunction put = nullptr) {
    return {name, id, MemberKind::Property, 1, {value, value}, get, put, nullptr};
}

// The row starts with arity 0 and Text in both type slots, then args overwrites the slots from the
// front. {Number} gives arity 1 and types {Number, Text}, where the second Text is just filler:
// arity says how many slots count.
DispatchMember method(const wchar_t* name, DISPID id, std::initializer_list<ArgType> args,
                      MemberFunction call) {
    DispatchMember row{name, id, MemberKind::Method, 0, {Text, Text}, nullptr, nullptr, call};
    for (ArgType type : args) {
        // Keeps the write inside types; argument types beyond kMaxArgs are dropped without notice,
        // so a longer list needs a larger kMaxArgs.
        if (row.arity < kMaxArgs) {
            row.types[row.arity++] = type;
        }
    }
    return row;
}

bool equalsNoCase(const std::wstring& a, const wchar_t* b) {
    return _wcsicmp(a.c_str(), b) == 0;
}

// The scale texts, in the order of their scale modes.
constexpr const wchar_t* kScaleNames[] = {L"ShowAll", L"NoBorder", L"ExactFit", L"NoScale"};

// The scale mode of a scale text, or -1 when the player does not know it.
long scaleModeOf(const std::wstring& s) {
    // The index is the mode, so "noborder" gives 1. Reordering kScaleNames would change what the
    // stored mode numbers mean.
    for (long mode = 0; mode < static_cast<long>(std::size(kScaleNames)); ++mode) {
        if (equalsNoCase(s, kScaleNames[mode])) {
            return mode;
        }
    }
    return -1;
}

// The canonical spelling of a window mode, or nullptr when the player does not know it.
const wchar_t* canonicalWMode(const std::wstring& s) {
    // Returns the literal rather than the caller's text, so the pointer stays valid after s is
    // gone.
    for (const wchar_t* known : {L"window", L"opaque", L"transparent"}) {
        if (equalsNoCase(s, known)) {
            return known;
        }
    }
    return nullptr;
}

// "#RRGGBB", "RRGGBB" or "0xRRGGBB".
std::optional<long> parseColourText(std::wstring s) {
    // One prefix at most is removed, from the function's own copy of the text. "#0xFF8000"
    // therefore keeps eight characters and fails the length check below.
    if (!s.empty() && s[0] == L'#') {
        s.erase(0, 1);
    } else if (s.size() > 2 && s[0] == L'0' && (s[1] == L'x' || s[1] == L'X')) {
        s.erase(0, 2);
    }
    // Exactly six digits must remain, so short forms such as "#FFF" are refused rather than
    // expanded.
    if (s.size() != 6) {
        return std::nullopt;
    }
    long value = 0;
    for (wchar_t c : s) {
        if (!std::iswxdigit(c)) {
            return std::nullopt;
        }
        // The digit test above has passed, so anything above '9' is taken as a letter, in either
        // case. "0000FF" runs through 0, then 15, then 15 * 16 + 15 = 255.
        value = value * 16 + (c <= L'9' ? c - L'0' : (std::towlower(c) - L'a' + 10));
    }
    return value;
}

// The spellings of the main timeline that TGotoLabel and TGotoFrame accept, with case ignored in
// the two names. Other targets make those methods fail before any frame changes.
bool isRootTarget(const std::wstring& t) {
    return t.empty() || t == L"/" || equalsNoCase(t, L"_root") || equalsNoCase(t, L"_level0");
}

OpResult noMovie() {
    return OpResult::failure(L"no movie loaded");
}

} // namespace

// Scale and ScaleMode are two spellings of one setting.
OpResult DispatchTable::setScaleMode(PlayerControl& control, long mode) {
    // mode indexes kScaleNames unchecked, so callers must pass 0 to 3: Scale gets it from
    // scaleModeOf, and ScaleMode checks the range itself. Both fields are set together, so either
    // property reads back what the other wrote, and "showall" reads back as "ShowAll".
    control.scaleMode_ = mode;
    control.scale_ = kScaleNames[mode];
    control.invalidate();
    return OpResult::none();
}

// Frames are zero-based for the container, one-based inside the player.
OpResult DispatchTable::gotoFrame(PlayerControl& control, long zeroBasedFrame) {
    // Widened before adding one, because long has 32 bits on Windows and 2147483647 + 1 would
    // overflow. The container's frame 0 becomes the player's frame 1.
    return control.gotoFrame(static_cast<int64_t>(zeroBasedFrame) + 1) ? OpResult::none()
                                                                       : OpResult::failure(L"no such frame");
}

std::span<const DispatchMember> DispatchTable::members() {
    using C = PlayerControl;
    using A = const OpArgs&;
    // Built once, at the first call, and kept for the life of the process, so the returned span
    // stays valid. The lambdas capture nothing and work on the control passed as c, which lets all
    // controls share the rows.
    static const DispatchMember rows[] = {
        // ---- properties ----
        property(
            L"Movie", 1, Text, [](C& c, A) { return OpResult::ofText(c.movieUrl_); },
            [](C& c, A a) {
                // Stored before the load starts, and not put back here if loadMovie fails.
                c.movieUrl_ = a[0].text;
                std::wstring error;
                return c.loadMovie(a[0].text, error) ? OpResult::none() : OpResult::failure(error);
            }),
        property(
            L"Base", 2, Text, [](C& c, A) { return OpResult::ofText(c.base_); },
            [](C& c, A a) {
                c.base_ = a[0].text;
                return OpResult::none();
            }),
        property(
            L"Scale", 3, Text, [](C& c, A) { return OpResult::ofText(c.scale_); },
            [](C& c, A a) {
                // An unknown name gives -1 and must stop here: it would index before the start of
                // kScaleNames. The old scale stays in place.
                const long mode = scaleModeOf(a[0].text);
                return mode < 0 ? OpResult::failure(L"unknown scale") : setScaleMode(c, mode);
            }),
        property(
            L"FlashVars", 4, Text, [](C& c, A) { return OpResult::ofText(c.flashVars_); },
            [](C& c, A a) {
                c.flashVars_ = a[0].text;
                return OpResult::none();
            }),
        property(
            L"WMode", 5, Text, [](C& c, A) { return OpResult::ofText(c.wmode_); },
            [](C& c, A a) {
                // An unknown mode leaves the old one in place, and a known one is stored in its
                // canonical spelling: "OPAQUE" reads back as "opaque".
                const wchar_t* canonical = canonicalWMode(a[0].text);
                if (!canonical) {
                    return OpResult::failure(L"unknown window mode");
                }
                c.wmode_ = canonical; // takes effect at the next in-place activation
                return OpResult::none();
            }),
        property(
            L"Menu", 6, Flag, [](C& c, A) { return OpResult::ofFlag(c.menu_); },
            [](C& c, A a) {
                c.menu_ = a[0].flag;
                return OpResult::none();
            }),
        property(
            L"BackgroundColor", 7, Number, [](C& c, A) { return OpResult::ofNumber(c.backgroundColor_); },
            [](C& c, A a) {
                // Besides 0 to 0xFFFFFF, -1 is accepted: it is the value BGColor stores for an
                // empty text.
                if (a[0].number < -1 || a[0].number > 0xFFFFFF) {
                    return OpResult::failure(L"colour out of range");
                }
                c.backgroundColor_ = a[0].number;
                c.invalidate();
                return OpResult::none();
            }),
        property(
            L"BGColor", 8, Text,
            [](C& c, A) {
                wchar_t text[16];
                // Reads through backgroundRgb() and not the field, which may hold -1. The text is
                // padded to six digits, so 255 gives "#0000FF".
                std::swprintf(text, std::size(text), L"#%06X", c.backgroundRgb());
                return OpResult::ofText(text);
            },
            [](C& c, A a) {
                // Empty text is a valid value that resets the colour to -1, so it is tested before
                // the parser, which would refuse it.
                if (a[0].text.empty()) {
                    c.backgroundColor_ = -1;
                } else if (auto colour = parseColourText(a[0].text)) {
                    c.backgroundColor_ = *colour;
                } else {
                    return OpResult::failure(L"bad colour text");
                }
                // Reached after either successful branch; a bad text has returned already, with
                // the colour unchanged and no repaint.
                c.invalidate();
                return OpResult::none();
            }),
        property(
            L"ScaleMode", 9, Number, [](C& c, A) { return OpResult::ofNumber(c.scaleMode_); },
            [](C& c, A a) {
                const long mode = a[0].number;
                // setScaleMode uses the number as an index, so this check keeps it inside the
                // table: with four names, 0 to 3 pass.
                if (mode < 0 || mode >= static_cast<long>(std::size(kScaleNames))) {
                    return OpResult::failure(L"scale mode out of range");
                }
                return setScaleMode(c, mode);
            }),
        property(
            L"AlignMode", 10, Number, [](C& c, A) { return OpResult::ofNumber(c.alignMode_); },
            [](C& c, A a) {
                if (a[0].number < 0 || a[0].number > 15) {
                    return OpResult::failure(L"align mode out of range");
                }
                c.alignMode_ = a[0].number;
                c.invalidate();
                return OpResult::none();
            }),
        property(
            L"FrameNum", 11, Number,
            [](C& c, A) {
                // The sync comes first, so that loaded() and frame_ are read after it. frame_ is
                // one-based, hence the minus one: the player's frame 1 is reported as 0.
                c.engineSyncState();
                return c.loaded() ? OpResult::ofNumber(c.frame_ - 1) : noMovie();
            },
            [](C& c, A a) { return gotoFrame(c, a[0].number); }),
        property(L"TotalFrames", 12, Number, [](C& c, A) { return OpResult::ofNumber(c.totalFrames()); }),
        property(
            L"Playing", 13, Flag,
            [](C& c, A) {
                c.engineSyncState();
                return OpResult::ofFlag(c.playing_);
            },
            [](C& c, A a) {
                // Only starting needs a movie. Writing false without one succeeds, which matches
                // the Play and Stop methods.
                if (a[0].flag && !c.loaded()) {
                    return noMovie();
                }
                c.setPlaying(a[0].flag);
                return OpResult::none();
            }),
        property(L"ReadyState", 14, Number, [](C& c, A) { return OpResult::ofNumber(c.readyState_); }),

        // ---- methods ----
        method(L"SetVariable", 100, {Text, Text},
               [](C& c, A a) {
                   // A loaded engine takes the call and its answer is final: a failure there does
                   // not fall back to the runner. GetVariable and CallFunction choose in the same
                   // order.
                   if (c.engineLoaded_) {
                       std::wstring error;
                       return c.engineSetVariable(a[0].text, a[1].text, error) ? OpResult::none()
                                                                               : OpResult::failure(error);
                   }
                   // The local copy fixes which runner serves this call, even if runner_ is
                   // changed while setVariable runs.
                   const auto runner = c.runner_;
                   if (!runner) {
                       return noMovie();
                   }
                   runner->setVariable(toUtf8(a[0].text), toUtf8(a[1].text));
                   c.scheduleScript();
                   return OpResult::none();
               }),
        method(L"GetVariable", 101, {Text},
               [](C& c, A a) {
                   if (c.engineLoaded_) {
                       std::wstring error;
                       const auto value = c.engineGetVariable(a[0].text, error);
                       return value ? OpResult::ofText(*value) : OpResult::failure(error);
                   }
                   if (!c.runner_) {
                       return noMovie();
                   }
                   auto value = c.runner_->getVariable(toUtf8(a[0].text));
                   // A variable that does not exist is a failure, not an empty text, so the caller
                   // can tell it from one that is empty.
                   return value ? OpResult::ofText(toWide(*value)) : OpResult::failure(L"no such variable");
               }),
        method(L"CallFunction", 102, {Text},
               [](C& c, A a) {
                   if (c.engineLoaded_) {
                       std::wstring error;
                       const auto answer = c.engineCallFunction(a[0].text, error);
                       return answer ? OpResult::ofText(*answer) : OpResult::failure(error);
                   }
                   const auto runner = c.runner_;
                   if (!runner) {
                       return noMovie();
                   }
                   // The argument is a whole request text, from which the function name and its
                   // arguments are parsed. A text that does not parse fails before the runner is
                   // called.
                   auto request = parseInvokeRequest(toUtf8(a[0].text));
                   if (!request) {
                       return OpResult::failure(L"not an invoke request");
                   }
                   auto answer = runner->callFunction(request->name, request->args);
                   // Scheduled before the answer is looked at, so it also happens when the
                   // function was not found.
                   c.scheduleScript();
                   return answer ? OpResult::ofText(toWide(*answer)) : OpResult::failure(L"no such function");
               }),
        // Every scripted call's answer: read in place.
        method(L"SetReturnValue", 103, {TextInPlace},
               [](C& c, A a) {
                   // With no call in progress, the index below would fall before the first entry.
                   if (c.pendingDepth_ == 0) {
                       return OpResult::failure(L"no ExternalInterface call in progress");
                   }
                   // The answer belongs to the innermost call: at depth 2 it goes to entry 1, and
                   // the outer call's entry 0 is untouched.
                   auto& call = c.pendingCalls_[c.pendingDepth_ - 1];
                   call.answer.assign(a[0].view);
                   OpResult done;
                   // Passes the call's secure flag back with the result, so the code that invoked
                   // this row learns it along with the outcome.
                   done.secretArgs = call.secure;
                   return done;
               }),
        method(L"GotoFrame", 104, {Number}, [](C& c, A a) { return gotoFrame(c, a[0].number); }),
        method(L"TGotoLabel", 105, {Text, Text},
               [](C& c, A a) {
                   if (!isRootTarget(a[0].text)) {
                       return OpResult::failure(L"unknown target");
                   }
                   return c.gotoLabel(toUtf8(a[1].text)) ? OpResult::none()
                                                         : OpResult::failure(L"no such label");
               }),
        method(L"TGotoFrame", 106, {Text, Number},
               [](C& c, A a) {
                   if (!isRootTarget(a[0].text)) {
                       return OpResult::failure(L"unknown target");
                   }
                   // The frame is zero-based here too, as in GotoFrame: 0 goes to the player's
                   // frame 1.
                   return gotoFrame(c, a[1].number);
               }),
        method(L"LoadMovie", 107, {Number, Text},
               [](C& c, A a) {
                   // Negative levels are refused here; level 0 and above go to loadLevel, whose
                   // error text becomes the failure.
                   if (a[0].number < 0) {
                       return OpResult::failure(L"bad level");
                   }
                   std::wstring error;
                   return c.loadLevel(a[0].number, a[1].text, error) ? OpResult::none()
                                                                     : OpResult::failure(error);
               }),
        method(L"Play", 108, {},
               [](C& c, A) {
                   if (!c.loaded()) {
                       return noMovie();
                   }
                   c.setPlaying(true);
                   return OpResult::none();
               }),
        method(L"Stop", 109, {},
               [](C& c, A) {
                   // Succeeds without a movie, unlike Play, so a container may stop at any time.
                   c.setPlaying(false);
                   return OpResult::none();
               }),
        method(L"StopPlay", 110, {},
               [](C& c, A) {
                   c.setPlaying(false);
                   return OpResult::none();
               }),
        method(L"Rewind", 111, {},
               [](C& c, A) {
                   if (!c.loaded()) {
                       return noMovie();
                   }
                   // This is the control's own one-based gotoFrame, not the table's zero-based
                   // helper, so 1 is the first frame. Playback is stopped after the jump, so the
                   // movie ends up stopped whatever the jump did to the playing state.
                   c.gotoFrame(1);
                   c.setPlaying(false);
                   return OpResult::none();
               }),
        method(L"CurrentFrame", 112, {},
               [](C& c, A) {
                   // Gives the same zero-based answer as reading FrameNum, so a change to one
                   // belongs in the other.
                   c.engineSyncState();
                   return c.loaded() ? OpResult::ofNumber(c.frame_ - 1) : noMovie();
               }),
    };
    return rows;
}

} // namespace vz::player
