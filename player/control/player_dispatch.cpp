// IDispatch: every property and method of the control, late-bound by name. Each call is
// written to the transcript with its arguments and outcome. Failures are HRESULTs
// (DISP_E_EXCEPTION with a description), never exceptions or crashes.
#include "player/control/player_control.h"

#include <cwctype>

namespace vz::player {

namespace {

enum : DISPID {
    kMovie = 1,
    kBase,
    kScale,
    kFlashVars,
    kWMode,
    kMenu,
    kBackgroundColor,
    kBGColor,
    kScaleMode,
    kAlignMode,
    kFrameNum,
    kTotalFrames,
    kPlaying,
    kReadyState,
    kSetVariable = 100,
    kGetVariable,
    kCallFunction,
    kSetReturnValue,
    kGotoFrame,
    kTGotoLabel,
    kTGotoFrame,
    kLoadMovie,
    kPlay,
    kStop,
    kStopPlay,
    kRewind,
    kCurrentFrame,
};

struct OpName {
    const wchar_t* name;
    DISPID id;
};

constexpr OpName kOps[] = {
    {L"Movie", kMovie},
    {L"Base", kBase},
    {L"Scale", kScale},
    {L"FlashVars", kFlashVars},
    {L"WMode", kWMode},
    {L"Menu", kMenu},
    {L"BackgroundColor", kBackgroundColor},
    {L"BGColor", kBGColor},
    {L"ScaleMode", kScaleMode},
    {L"AlignMode", kAlignMode},
    {L"FrameNum", kFrameNum},
    {L"TotalFrames", kTotalFrames},
    {L"Playing", kPlaying},
    {L"ReadyState", kReadyState},
    {L"SetVariable", kSetVariable},
    {L"GetVariable", kGetVariable},
    {L"CallFunction", kCallFunction},
    {L"SetReturnValue", kSetReturnValue},
    {L"GotoFrame", kGotoFrame},
    {L"TGotoLabel", kTGotoLabel},
    {L"TGotoFrame", kTGotoFrame},
    {L"LoadMovie", kLoadMovie},
    {L"Play", kPlay},
    {L"Stop", kStop},
    {L"StopPlay", kStopPlay},
    {L"Rewind", kRewind},
    {L"CurrentFrame", kCurrentFrame},
};

const wchar_t* opName(DISPID id) {
    for (const OpName& op : kOps) {
        if (op.id == id) {
            return op.name;
        }
    }
    return L"?";
}

bool isProperty(DISPID id) {
    return id < kSetVariable;
}

// Argument i (left to right) of a call; DISPPARAMS holds them right to left.
const VARIANT* argAt(const DISPPARAMS* p, UINT i) {
    return &p->rgvarg[p->cArgs - 1 - i];
}

bool toText(const VARIANT* v, std::wstring& out) {
    VARIANT tmp;
    ::VariantInit(&tmp);
    if (FAILED(::VariantChangeType(&tmp, const_cast<VARIANT*>(v), 0, VT_BSTR))) {
        return false;
    }
    out.assign(tmp.bstrVal ? tmp.bstrVal : L"", tmp.bstrVal ? ::SysStringLen(tmp.bstrVal) : 0);
    ::VariantClear(&tmp);
    return true;
}

// The text of an argument: a view of its own BSTR when it holds one (no copy), otherwise
// converted into `holder`.
bool textView(const VARIANT* v, std::wstring& holder, std::wstring_view& out) {
    const BSTR* own = v->vt == VT_BSTR ? &v->bstrVal : v->vt == (VT_BSTR | VT_BYREF) ? v->pbstrVal : nullptr;
    if (own) {
        out = *own ? std::wstring_view(*own, ::SysStringLen(*own)) : std::wstring_view();
        return true;
    }
    if (!toText(v, holder)) {
        return false;
    }
    out = holder;
    return true;
}

bool toLong(const VARIANT* v, long& out) {
    VARIANT tmp;
    ::VariantInit(&tmp);
    if (FAILED(::VariantChangeType(&tmp, const_cast<VARIANT*>(v), 0, VT_I4))) {
        return false;
    }
    out = tmp.lVal;
    return true;
}

bool toBool(const VARIANT* v, bool& out) {
    VARIANT tmp;
    ::VariantInit(&tmp);
    if (FAILED(::VariantChangeType(&tmp, const_cast<VARIANT*>(v), 0, VT_BOOL))) {
        return false;
    }
    out = tmp.boolVal != VARIANT_FALSE;
    return true;
}

std::string jsonText(std::wstring_view s) {
    std::string out;
    appendJsonString(out, toUtf8(s));
    return out;
}

bool equalsNoCase(const std::wstring& a, const wchar_t* b) {
    return _wcsicmp(a.c_str(), b) == 0;
}

// The canonical spelling of a scale text, or nullptr when the player does not know it.
const wchar_t* canonicalScale(const std::wstring& s) {
    for (const wchar_t* known : {L"ShowAll", L"NoBorder", L"ExactFit", L"NoScale"}) {
        if (equalsNoCase(s, known)) {
            return known;
        }
    }
    return nullptr;
}

const wchar_t* canonicalWMode(const std::wstring& s) {
    for (const wchar_t* known : {L"window", L"opaque", L"transparent"}) {
        if (equalsNoCase(s, known)) {
            return known;
        }
    }
    return nullptr;
}

// "#RRGGBB", "RRGGBB" or "0xRRGGBB".
std::optional<long> parseColourText(std::wstring s) {
    if (!s.empty() && s[0] == L'#') {
        s.erase(0, 1);
    } else if (s.size() > 2 && s[0] == L'0' && (s[1] == L'x' || s[1] == L'X')) {
        s.erase(0, 2);
    }
    if (s.size() != 6) {
        return std::nullopt;
    }
    long value = 0;
    for (wchar_t c : s) {
        if (!std::iswxdigit(c)) {
            return std::nullopt;
        }
        value = value * 16 + (c <= L'9' ? c - L'0' : (std::towlower(c) - L'a' + 10));
    }
    return value;
}

bool isRootTarget(const std::wstring& t) {
    return t.empty() || t == L"/" || equalsNoCase(t, L"_root") || equalsNoCase(t, L"_level0");
}

} // namespace

HRESULT STDMETHODCALLTYPE PlayerControl::GetTypeInfoCount(UINT* count) {
    if (!count) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PlayerControl::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE PlayerControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                                       DISPID* ids) {
    if (!names || !ids || count == 0) {
        return E_POINTER;
    }
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
    }
    // Names are matched without regard to case, as late binding does; named arguments are not supported.
    for (const OpName& op : kOps) {
        if (names[0] && _wcsicmp(names[0], op.name) == 0) {
            ids[0] = op.id;
        }
    }
    if (ids[0] == DISPID_UNKNOWN || count > 1) {
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE PlayerControl::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                                VARIANT* result, EXCEPINFO* excep, UINT* argErr) {
    if (riid != IID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (argErr) {
        *argErr = 0;
    }
    DISPPARAMS empty{nullptr, nullptr, 0, 0};
    if (!params) {
        params = &empty;
    }
    if (params->cArgs > 0 && !params->rgvarg) {
        return E_INVALIDARG;
    }
    ComPtr<IDispatch> keepAlive(this);
    return invokeOp(id, flags, params, result, excep);
}

void PlayerControl::logOp(const wchar_t* name, const char* kind, const std::string& argsJson, bool ok,
                          const std::string& resultJson) {
    if (!logging()) {
        return;
    }
    JsonLine line;
    line.field("ev", "op")
        .field("op", toUtf8(name))
        .field("kind", kind)
        .raw("args", argsJson)
        .field("ok", ok);
    if (!resultJson.empty()) {
        line.raw("result", resultJson);
    }
    log(line.str());
}

HRESULT PlayerControl::invokeOp(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO* excep) {
    const wchar_t* name = opName(id);
    if (name[0] == L'?') {
        return DISP_E_MEMBERNOTFOUND;
    }
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    const bool get = !put && (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) != 0;
    if (!put && !get) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (put && !isProperty(id)) {
        return DISP_E_MEMBERNOTFOUND;
    }
    const char* kind = !isProperty(id) ? "call" : put ? "put" : "get";

    // Reported as DISP_E_EXCEPTION with a readable reason.
    auto fail = [&](const std::string& argsJson, const std::wstring& why) -> HRESULT {
        log(JsonLine()
                .field("ev", "op")
                .field("op", toUtf8(name))
                .field("kind", kind)
                .raw("args", argsJson)
                .field("ok", false)
                .field("error", toUtf8(why))
                .str());
        if (excep) {
            *excep = EXCEPINFO{};
            excep->scode = E_FAIL;
            excep->bstrSource = ::SysAllocString(L"VzPlayer");
            excep->bstrDescription = ::SysAllocString(why.c_str());
        }
        return DISP_E_EXCEPTION;
    };
    auto setText = [&](const std::wstring& s) {
        if (result) {
            ::VariantInit(result);
            result->vt = VT_BSTR;
            result->bstrVal = ::SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
        }
    };
    auto setLong = [&](long v) {
        if (result) {
            ::VariantInit(result);
            result->vt = VT_I4;
            result->lVal = v;
        }
    };
    auto setBool = [&](bool v) {
        if (result) {
            ::VariantInit(result);
            result->vt = VT_BOOL;
            result->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
        }
    };

    // ---- property gets ----
    if (isProperty(id) && get) {
        if (params->cArgs != 0) {
            return DISP_E_BADPARAMCOUNT;
        }
        std::string value;
        switch (id) {
        case kMovie:
            setText(movieUrl_);
            value = jsonText(movieUrl_);
            break;
        case kBase:
            setText(base_);
            value = jsonText(base_);
            break;
        case kScale:
            setText(scale_);
            value = jsonText(scale_);
            break;
        case kFlashVars:
            setText(flashVars_);
            value = jsonText(flashVars_);
            break;
        case kWMode:
            setText(wmode_);
            value = jsonText(wmode_);
            break;
        case kMenu:
            setBool(menu_);
            value = menu_ ? "true" : "false";
            break;
        case kBackgroundColor:
            setLong(backgroundColor_);
            value = std::to_string(backgroundColor_);
            break;
        case kBGColor: {
            wchar_t text[16];
            std::swprintf(text, std::size(text), L"#%06X", backgroundRgb());
            setText(text);
            value = jsonText(text);
            break;
        }
        case kScaleMode:
            setLong(scaleMode_);
            value = std::to_string(scaleMode_);
            break;
        case kAlignMode:
            setLong(alignMode_);
            value = std::to_string(alignMode_);
            break;
        case kFrameNum:
            if (!loaded()) {
                return fail("[]", L"no movie loaded");
            }
            setLong(frame_ - 1);
            value = std::to_string(frame_ - 1);
            break;
        case kTotalFrames:
            setLong(totalFrames());
            value = std::to_string(totalFrames());
            break;
        case kPlaying:
            setBool(playing_);
            value = playing_ ? "true" : "false";
            break;
        case kReadyState:
            setLong(readyState_);
            value = std::to_string(readyState_);
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        logOp(name, kind, "[]", true, value);
        return S_OK;
    }

    // ---- property puts ----
    if (put) {
        if (params->cArgs != 1) {
            return DISP_E_BADPARAMCOUNT;
        }
        const VARIANT* v = &params->rgvarg[0];
        std::wstring text;
        long number = 0;
        bool flag = false;
        switch (id) {
        case kMenu:
        case kPlaying:
            if (!toBool(v, flag)) {
                return DISP_E_TYPEMISMATCH;
            }
            break;
        case kBackgroundColor:
        case kScaleMode:
        case kAlignMode:
        case kFrameNum:
            if (!toLong(v, number)) {
                return DISP_E_TYPEMISMATCH;
            }
            break;
        default:
            if (!toText(v, text)) {
                return DISP_E_TYPEMISMATCH;
            }
        }
        // The value as the transcript shows it; built only when there is one.
        auto describe = [&]() -> std::string {
            if (id == kMenu || id == kPlaying) {
                return flag ? "true" : "false";
            }
            if (id == kBackgroundColor || id == kScaleMode || id == kAlignMode || id == kFrameNum) {
                return std::to_string(number);
            }
            return jsonText(text);
        };
        const std::string args = logging() ? "[" + describe() + "]" : std::string();
        switch (id) {
        case kMovie: {
            movieUrl_ = text;
            std::wstring error;
            if (!loadMovie(text, error)) {
                return fail(args, error);
            }
            break;
        }
        case kBase:
            base_ = text;
            break;
        case kScale: {
            const wchar_t* canonical = canonicalScale(text);
            if (!canonical) {
                return fail(args, L"unknown scale");
            }
            scale_ = canonical;
            scaleMode_ = scale_ == L"ShowAll" ? 0 : scale_ == L"NoBorder" ? 1 : scale_ == L"ExactFit" ? 2 : 3;
            invalidate();
            break;
        }
        case kFlashVars:
            flashVars_ = text;
            break;
        case kWMode: {
            const wchar_t* canonical = canonicalWMode(text);
            if (!canonical) {
                return fail(args, L"unknown window mode");
            }
            wmode_ = canonical; // takes effect at the next in-place activation
            break;
        }
        case kMenu:
            menu_ = flag;
            break;
        case kBackgroundColor:
            if (number < -1 || number > 0xFFFFFF) {
                return fail(args, L"colour out of range");
            }
            backgroundColor_ = number;
            invalidate();
            break;
        case kBGColor: {
            if (text.empty()) {
                backgroundColor_ = -1;
            } else if (auto colour = parseColourText(text)) {
                backgroundColor_ = *colour;
            } else {
                return fail(args, L"bad colour text");
            }
            invalidate();
            break;
        }
        case kScaleMode: {
            static const wchar_t* const names[] = {L"ShowAll", L"NoBorder", L"ExactFit", L"NoScale"};
            if (number < 0 || number > 3) {
                return fail(args, L"scale mode out of range");
            }
            scaleMode_ = number;
            scale_ = names[number];
            invalidate();
            break;
        }
        case kAlignMode:
            if (number < 0 || number > 15) {
                return fail(args, L"align mode out of range");
            }
            alignMode_ = number;
            invalidate();
            break;
        case kFrameNum:
            if (!gotoFrame(static_cast<int64_t>(number) + 1)) {
                return fail(args, L"no such frame");
            }
            break;
        case kPlaying:
            if (flag && !loaded()) {
                return fail(args, L"no movie loaded");
            }
            setPlaying(flag);
            break;
        default:
            return DISP_E_MEMBERNOTFOUND; // TotalFrames and ReadyState are read-only
        }
        logOp(name, kind, args, true, "");
        return S_OK;
    }

    // ---- methods ----
    struct Arity {
        DISPID id;
        UINT count;
    };
    static constexpr Arity kArity[] = {
        {kSetVariable, 2}, {kGetVariable, 1}, {kCallFunction, 1}, {kSetReturnValue, 1}, {kGotoFrame, 1},
        {kTGotoLabel, 2},  {kTGotoFrame, 2},  {kLoadMovie, 2},    {kPlay, 0},           {kStop, 0},
        {kStopPlay, 0},    {kRewind, 0},      {kCurrentFrame, 0}};
    for (const Arity& a : kArity) {
        if (a.id == id && a.count != params->cArgs) {
            return DISP_E_BADPARAMCOUNT;
        }
    }
    // Arguments as texts / numbers by position, per method.
    std::wstring s0, s1;
    std::wstring_view answer;
    long n0 = 0, n1 = 0;
    auto text = [&](UINT i, std::wstring& out) { return toText(argAt(params, i), out); };
    auto number = [&](UINT i, long& out) { return toLong(argAt(params, i), out); };
    // The call's arguments as the transcript shows them; built only when there is one.
    std::string args = "[]";
    auto describe = [&](auto&& build) {
        if (logging()) {
            args = build();
        }
    };
    switch (id) {
    case kSetVariable:
    case kTGotoLabel:
        if (!text(0, s0) || !text(1, s1)) {
            return DISP_E_TYPEMISMATCH;
        }
        describe([&] { return "[" + jsonText(s0) + "," + jsonText(s1) + "]"; });
        break;
    case kGetVariable:
    case kCallFunction:
        if (!text(0, s0)) {
            return DISP_E_TYPEMISMATCH;
        }
        describe([&] { return "[" + jsonText(s0) + "]"; });
        break;
    case kSetReturnValue:
        // Every scripted call's answer: read in place.
        if (!textView(argAt(params, 0), s0, answer)) {
            return DISP_E_TYPEMISMATCH;
        }
        describe([&] { return "[" + jsonText(answer) + "]"; });
        break;
    case kGotoFrame:
        if (!number(0, n0)) {
            return DISP_E_TYPEMISMATCH;
        }
        describe([&] { return "[" + std::to_string(n0) + "]"; });
        break;
    case kTGotoFrame:
        if (!text(0, s0) || !number(1, n1)) {
            return DISP_E_TYPEMISMATCH;
        }
        describe([&] { return "[" + jsonText(s0) + "," + std::to_string(n1) + "]"; });
        break;
    case kLoadMovie:
        if (!number(0, n0) || !text(1, s1)) {
            return DISP_E_TYPEMISMATCH;
        }
        describe([&] { return "[" + std::to_string(n0) + "," + jsonText(s1) + "]"; });
        break;
    default:
        break;
    }

    switch (id) {
    case kSetVariable: {
        const auto runner = runner_;
        if (!runner) {
            return fail(args, L"no movie loaded");
        }
        runner->setVariable(toUtf8(s0), toUtf8(s1));
        scheduleScript();
        logOp(name, kind, args, true, "");
        return S_OK;
    }
    case kGetVariable: {
        if (!runner_) {
            return fail(args, L"no movie loaded");
        }
        auto value = runner_->getVariable(toUtf8(s0));
        if (!value) {
            return fail(args, L"no such variable");
        }
        const std::wstring wide = toWide(*value);
        setText(wide);
        logOp(name, kind, args, true, jsonText(wide));
        return S_OK;
    }
    case kCallFunction: {
        const auto runner = runner_;
        if (!runner) {
            return fail(args, L"no movie loaded");
        }
        auto request = parseInvokeRequest(toUtf8(s0));
        if (!request) {
            return fail(args, L"not an invoke request");
        }
        auto answer = runner->callFunction(request->name, request->args);
        scheduleScript();
        if (!answer) {
            return fail(args, L"no such function");
        }
        const std::wstring wide = toWide(*answer);
        setText(wide);
        logOp(name, kind, args, true, jsonText(wide));
        return S_OK;
    }
    case kSetReturnValue: {
        if (pendingDepth_ == 0) {
            return fail(args, L"no ExternalInterface call in progress");
        }
        PendingCall& call = pendingCalls_[pendingDepth_ - 1];
        call.answer.assign(answer);
        if (call.secure && logging()) {
            logOp(name, kind, "[" + jsonText(toWide(kSecureAnswerPlaceholder)) + "]", true, "");
        } else {
            logOp(name, kind, args, true, "");
        }
        return S_OK;
    }
    case kGotoFrame:
        if (!gotoFrame(static_cast<int64_t>(n0) + 1)) {
            return fail(args, L"no such frame");
        }
        logOp(name, kind, args, true, "");
        return S_OK;
    case kTGotoFrame:
        if (!isRootTarget(s0)) {
            return fail(args, L"unknown target");
        }
        if (!gotoFrame(static_cast<int64_t>(n1) + 1)) {
            return fail(args, L"no such frame");
        }
        logOp(name, kind, args, true, "");
        return S_OK;
    case kTGotoLabel:
        if (!isRootTarget(s0)) {
            return fail(args, L"unknown target");
        }
        if (!gotoLabel(toUtf8(s1))) {
            return fail(args, L"no such label");
        }
        logOp(name, kind, args, true, "");
        return S_OK;
    case kLoadMovie: {
        if (n0 < 0) {
            return fail(args, L"bad level");
        }
        std::wstring error;
        if (!loadLevel(n0, s1, error)) {
            return fail(args, error);
        }
        logOp(name, kind, args, true, "");
        return S_OK;
    }
    case kPlay:
        if (!loaded()) {
            return fail(args, L"no movie loaded");
        }
        setPlaying(true);
        logOp(name, kind, args, true, "");
        return S_OK;
    case kStop:
    case kStopPlay:
        setPlaying(false);
        logOp(name, kind, args, true, "");
        return S_OK;
    case kRewind:
        if (!loaded()) {
            return fail(args, L"no movie loaded");
        }
        gotoFrame(1);
        setPlaying(false);
        logOp(name, kind, args, true, "");
        return S_OK;
    case kCurrentFrame:
        if (!loaded()) {
            return fail(args, L"no movie loaded");
        }
        setLong(frame_ - 1);
        logOp(name, kind, args, true, std::to_string(frame_ - 1));
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace vz::player
