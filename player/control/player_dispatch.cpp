// IDispatch: every property and method of the control, late-bound by name. Each call is
// written to the transcript with its arguments and outcome. Failures are HRESULTs
// (DISP_E_EXCEPTION with a description), never exceptions or crashes.
#include "player/control/player_control.h"

#include "player/control/dispatch_table.h"

namespace vz::player {

namespace {

const DispatchMember* memberById(DISPID id) {
    for (const DispatchMember& member : DispatchTable::members()) {
        if (member.id == id) {
            return &member;
        }
    }
    return nullptr;
}

// Argument i (left to right) of a call; DISPPARAMS holds them right to left.
const VARIANT* argAt(const DISPPARAMS* p, UINT i) {
    return &p->rgvarg[p->cArgs - 1 - i];
}

// An argument converted to another type; cleared when it goes.
class ConvertedVariant {
public:
    ConvertedVariant(const VARIANT* v, VARTYPE type) {
        ::VariantInit(&value_);
        ok_ = SUCCEEDED(::VariantChangeType(&value_, const_cast<VARIANT*>(v), 0, type));
    }
    ~ConvertedVariant() { ::VariantClear(&value_); }
    ConvertedVariant(const ConvertedVariant&) = delete;
    ConvertedVariant& operator=(const ConvertedVariant&) = delete;

    bool ok() const { return ok_; }
    const VARIANT& value() const { return value_; }

private:
    VARIANT value_;
    bool ok_ = false;
};

bool toText(const VARIANT* v, std::wstring& out) {
    const ConvertedVariant text(v, VT_BSTR);
    if (!text.ok()) {
        return false;
    }
    const BSTR b = text.value().bstrVal;
    out.assign(b ? b : L"", b ? ::SysStringLen(b) : 0);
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
    const ConvertedVariant number(v, VT_I4);
    if (number.ok()) {
        out = number.value().lVal;
    }
    return number.ok();
}

bool toBool(const VARIANT* v, bool& out) {
    const ConvertedVariant flag(v, VT_BOOL);
    if (flag.ok()) {
        out = flag.value().boolVal != VARIANT_FALSE;
    }
    return flag.ok();
}

bool convert(const VARIANT* v, ArgType type, OpArg& out) {
    switch (type) {
    case ArgType::Text:
        return toText(v, out.text);
    case ArgType::Number:
        return toLong(v, out.number);
    case ArgType::Flag:
        return toBool(v, out.flag);
    case ArgType::TextInPlace:
        return textView(v, out.text, out.view);
    }
    return false;
}

std::string jsonText(std::wstring_view s) {
    std::string out;
    appendJsonString(out, toUtf8(s));
    return out;
}

// The arguments as the transcript shows them: a JSON array.
std::string describeArgs(const DispatchMember& member, UINT count, const OpArgs& args, bool secret) {
    std::string out = "[";
    for (UINT i = 0; i < count; ++i) {
        if (i > 0) {
            out += ',';
        }
        const OpArg& arg = args[i];
        if (secret) {
            out += jsonText(toWide(kSecureAnswerPlaceholder));
            continue;
        }
        switch (member.types[i]) {
        case ArgType::Text:
            out += jsonText(arg.text);
            break;
        case ArgType::Number:
            out += std::to_string(arg.number);
            break;
        case ArgType::Flag:
            out += arg.flag ? "true" : "false";
            break;
        case ArgType::TextInPlace:
            out += jsonText(arg.view);
            break;
        }
    }
    return out + "]";
}

// A value handed back: into the caller's VARIANT (when it gave one) and as the transcript's JSON.
std::string deliverResult(const OpResult& r, VARIANT* result) {
    if (r.type == OpResult::Type::Nothing) {
        return {};
    }
    if (result) {
        ::VariantInit(result);
    }
    switch (r.type) {
    case OpResult::Type::Text:
        if (result) {
            result->vt = VT_BSTR;
            result->bstrVal = ::SysAllocStringLen(r.text.data(), static_cast<UINT>(r.text.size()));
        }
        return jsonText(r.text);
    case OpResult::Type::Number:
        if (result) {
            result->vt = VT_I4;
            result->lVal = r.number;
        }
        return std::to_string(r.number);
    case OpResult::Type::Flag:
        if (result) {
            result->vt = VT_BOOL;
            result->boolVal = r.flag ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return r.flag ? "true" : "false";
    default:
        return {};
    }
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
    for (const DispatchMember& member : DispatchTable::members()) {
        if (names[0] && _wcsicmp(names[0], member.name) == 0) {
            ids[0] = member.id;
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
    const DispatchMember* member = memberById(id);
    if (!member) {
        return DISP_E_MEMBERNOTFOUND;
    }
    const bool isProperty = member->kind == MemberKind::Property;
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    const bool get = !put && (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) != 0;
    if (!put && !get) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (put && !isProperty) {
        return DISP_E_MEMBERNOTFOUND;
    }
    const char* kind = !isProperty ? "call" : put ? "put" : "get";
    // A property's get takes no argument, its put the new value; a method its own count.
    const UINT arity = isProperty && !put ? 0 : member->arity;
    if (params->cArgs != arity) {
        return DISP_E_BADPARAMCOUNT;
    }
    const MemberFunction function = !isProperty ? member->call : put ? member->put : member->get;
    if (!function) {
        return DISP_E_MEMBERNOTFOUND; // a read-only property's put
    }
    OpArgs args;
    for (UINT i = 0; i < arity; ++i) {
        if (!convert(argAt(params, i), member->types[i], args.at[i])) {
            return DISP_E_TYPEMISMATCH;
        }
    }
    const OpResult outcome = function(*this, args);
    // The arguments as the transcript shows them; built only when there is one.
    const std::string argsJson =
        logging() ? describeArgs(*member, arity, args, outcome.secretArgs) : std::string("[]");
    if (outcome.type == OpResult::Type::Failure) {
        // Reported as DISP_E_EXCEPTION with a readable reason.
        log(JsonLine()
                .field("ev", "op")
                .field("op", toUtf8(member->name))
                .field("kind", kind)
                .raw("args", argsJson)
                .field("ok", false)
                .field("error", toUtf8(outcome.text))
                .str());
        if (excep) {
            *excep = EXCEPINFO{};
            excep->scode = E_FAIL;
            excep->bstrSource = ::SysAllocString(L"VzPlayer");
            excep->bstrDescription = ::SysAllocString(outcome.text.c_str());
        }
        return DISP_E_EXCEPTION;
    }
    logOp(member->name, kind, argsJson, true, deliverResult(outcome, result));
    return S_OK;
}

} // namespace vz::player
