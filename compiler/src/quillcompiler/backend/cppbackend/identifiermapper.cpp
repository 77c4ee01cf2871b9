// The one mapping of names to the C++ identifiers of a generated program.

#include "quillcompiler/backend/cppbackend/identifiermapper.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "quillcompiler/core/values/type.h"

namespace quill::compiler::backend::cppbackend {

namespace {

// Turns arbitrary text into C++ identifiers that are unique within one mapper. A request first has
// its characters replaced by MakeIdentifierText, then TakeUnique compares it with the fixed name
// tables and with mTaken, and numbers it on a clash. Requests with a DataID also store their
// result in mKeyed, so an item keeps its first name. The Reserve methods fill the same mTaken set,
// so they hold back only names requested later and must run before the naming they are meant to
// affect. The name tables are shared by all mappers; taken names and counters belong to one.
bool IsIdentifierByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A plain range test also accepts negative char values, such as UTF-8 bytes where char is signed,
// for which std::isdigit is undefined.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// C++20 keywords, alternative tokens and identifiers with a special meaning.
constexpr std::array kKeywords = {
    "alignas",   "alignof",      "and",       "and_eq",      "asm",          "auto",          "bitand",
    "bitor",     "bool",         "break",     "case",        "catch",        "char",          "char8_t",
    "char16_t",  "char32_t",     "class",     "compl",       "concept",      "const",         "consteval",
    "constexpr", "constinit",    "const_cast", "continue",   "co_await",     "co_return",     "co_yield",
    "decltype",  "default",      "delete",    "do",          "double",       "dynamic_cast",  "else",
    "enum",      "explicit",     "export",    "extern",      "false",        "final",         "float",
    "for",       "friend",       "goto",      "if",          "import",       "inline",        "int",
    "long",      "module",       "mutable",   "namespace",   "new",          "noexcept",      "not",
    "not_eq",    "nullptr",      "operator",  "or",          "or_eq",        "override",      "private",
    "protected", "public",       "register",  "reinterpret_cast", "requires", "return",       "short",
    "signed",    "sizeof",       "static",    "static_assert", "static_cast", "struct",       "switch",
    "template",  "this",         "thread_local", "throw",    "true",         "try",           "typedef",
    "typeid",    "typename",     "union",     "unsigned",    "using",        "virtual",       "void",
    "volatile",  "wchar_t",      "while",     "xor",         "xor_eq",
};

// Macros of the standard C and C++ headers and of common platform headers that a name could
// meet, and the function main.
constexpr std::array kMacros = {
    "NULL", "EOF", "BUFSIZ", "FILENAME_MAX", "FOPEN_MAX", "L_tmpnam", "TMP_MAX", "SEEK_SET", "SEEK_CUR",
    "SEEK_END", "stdin", "stdout", "stderr", "errno", "assert", "offsetof", "setjmp", "va_start", "va_arg",
    "va_end", "va_copy", "EXIT_SUCCESS", "EXIT_FAILURE", "RAND_MAX", "MB_CUR_MAX", "MB_LEN_MAX", "CHAR_BIT",
    "SCHAR_MIN", "SCHAR_MAX", "UCHAR_MAX", "CHAR_MIN", "CHAR_MAX", "SHRT_MIN", "SHRT_MAX", "USHRT_MAX",
    "INT_MIN", "INT_MAX", "UINT_MAX", "LONG_MIN", "LONG_MAX", "ULONG_MAX", "LLONG_MIN", "LLONG_MAX",
    "ULLONG_MAX", "INT8_MIN", "INT8_MAX", "UINT8_MAX", "INT16_MIN", "INT16_MAX", "UINT16_MAX", "INT32_MIN",
    "INT32_MAX", "UINT32_MAX", "INT64_MIN", "INT64_MAX", "UINT64_MAX", "INTPTR_MIN", "INTPTR_MAX",
    "UINTPTR_MAX", "INTMAX_MIN", "INTMAX_MAX", "UINTMAX_MAX", "PTRDIFF_MIN", "PTRDIFF_MAX", "SIZE_MAX",
    "WCHAR_MIN", "WCHAR_MAX", "WINT_MIN", "WINT_MAX", "INT8_C", "INT16_C", "INT32_C", "INT64_C", "UINT8_C",
    "UINT16_C", "UINT32_C", "UINT64_C", "INTMAX_C", "UINTMAX_C", "FLT_MAX", "FLT_MIN", "FLT_EPSILON",
    "DBL_MAX", "DBL_MIN", "DBL_EPSILON", "LDBL_MAX", "LDBL_MIN", "HUGE_VAL", "HUGE_VALF", "HUGE_VALL",
    "INFINITY", "NAN", "FP_NAN", "FP_INFINITE", "FP_ZERO", "FP_SUBNORMAL", "FP_NORMAL", "M_PI", "M_E",
    "EDOM", "ERANGE", "EILSEQ", "CLOCKS_PER_SEC", "unix", "linux", "i386", "min", "max", "near", "far",
    "NEAR", "FAR", "IN", "OUT", "OPTIONAL", "CONST", "VOID", "TRUE", "FALSE", "ERROR", "DELETE", "interface",
    "pascal", "cdecl", "main",
};

// Names the generated program uses itself: its typedefs, namespaces, runtime names, the fixed
// names of its classes, functions, members, parameters and locals, and its export macros.
constexpr std::array kGeneratedNames = {
    "Void", "String", "Bool", "Int8", "UInt8", "Int16", "UInt16", "Int32", "UInt32", "Int64", "UInt64",
    "Float", "Double", "std", "quill", "runtime", "compute", "Bootstrap", "g_bootstrap", "Init", "Evaluate",
    "Term", "childversion", "childrenversion", "maxVersion", "one", "other", "in_rVersionState",
    "out_rVersionNumber", "in_bForceDirty", "io_instance", "io_versionState", "io_params", "out_pInstance",
    "pInstance", "out_rVersionState", "in_stream", "out_stream", "IInputStream", "IOutputStream",
    "BaseCluster", "VersionState", "VersionNumber", "SetLocalVersionState", "LambdaReturnWrapper",
    "LambdaVoidWrapper", "newBindingTable", "GetGlobalParameterData", "SetGlobalParameterData",
    "IEvaluationParameters", "QUILLCPPDLLEXPORT", "QUILLCPPDLLIMPORT", "QlwVoid", "QlwString", "QlwBool",
    "QlwInt8", "QlwUInt8", "QlwInt16", "QlwUInt16", "QlwInt32", "QlwUInt32", "QlwInt64", "QlwUInt64",
    "QlwFloat", "QlwDouble",
};

// Prefixes and suffixes of the names the generated program derives from other names (the
// exported functions of module N and the load functions of its modules).
constexpr std::array kGeneratedPrefixes = {"QuillInstantiate_", "QuillEvaluate_", "QuillTerminate_",
                                           "SerializeIn_", "SerializeOut_"};
// Unlike a prefix, a reserved ending is escaped by a number: "X_loadModule" is refused and handed
// out as "X_loadModule_1".
constexpr std::array kGeneratedSuffixes = {"_loadModule", "_unloadModule"};

// The views point into string literals, which live as long as the program, so the set needs no
// copies of the text.
template <std::size_t N>
std::set<std::string_view> MakeSet(const std::array<const char*, N>& in_rNames) {
    return std::set<std::string_view>(in_rNames.begin(), in_rNames.end());
}

// Built at the first call and kept for the whole run. Keywords stay apart from the other fixed
// names because IsKeyword must answer for them alone.
const std::set<std::string_view>& Keywords() {
    static const std::set<std::string_view> lSet = MakeSet(kKeywords);
    return lSet;
}

// Macros and generated names are merged because callers need only one answer for both; a name
// listed twice does no harm in a set.
const std::set<std::string_view>& FixedNames() {
    static const std::set<std::string_view> lSet = [] {
        std::set<std::string_view> lNames = MakeSet(kMacros);
        lNames.insert(kGeneratedNames.begin(), kGeneratedNames.end());
        return lNames;
    }();
    return lSet;
}

// The comparison is case-sensitive, and the bare prefix itself counts as a match.
bool HasGeneratedPrefix(std::string_view in_identifier) {
    return std::any_of(kGeneratedPrefixes.begin(), kGeneratedPrefixes.end(),
                       [&](const char* in_pPrefix) { return in_identifier.starts_with(in_pPrefix); });
}

// T0, T1, ...: the template parameters of generated functions.
bool IsTemplateParameterName(std::string_view in_identifier) {
    // "T0" and "T12" match, "T" and "T1a" do not. The size test is needed because all_of is true
    // for an empty range, which would reserve a lone "T".
    return in_identifier.size() > 1 && in_identifier[0] == 'T' &&
           std::all_of(in_identifier.begin() + 1, in_identifier.end(), IsDigit);
}

} // namespace

CIdentifierMapper::CIdentifierMapper() = default;

// Works byte by byte, so a two-byte UTF-8 character gives two underscores. Different texts can
// meet in one result, "a b" and "a-b" both giving "a_b"; telling them apart is left to TakeUnique.
std::string CIdentifierMapper::MakeIdentifierText(std::string_view in_raw) {
    std::string lText;
    lText.reserve(in_raw.size() + 1);
    for (const char c : in_raw)
        lText += IsIdentifierByte(c) ? c : '_';
    // Must precede the look at lText[0] below, and guarantees callers a non-empty result.
    if (lText.empty())
        return "unnamed";
    // "3d-view" has become "3d_view" by now and leaves as "q3d_view"; the extra byte reserved
    // above is for this letter.
    if (IsDigit(lText[0]) || lText[0] == '_')
        lText.insert(lText.begin(), 'q');
    return lText;
}

bool CIdentifierMapper::IsKeyword(std::string_view in_identifier) { return Keywords().count(in_identifier) != 0; }

// Depends on the fixed tables and patterns alone, not on what this mapper has handed out;
// IsUnavailable adds that part.
bool CIdentifierMapper::IsAlwaysReserved(std::string_view in_identifier) {
    if (IsKeyword(in_identifier) || FixedNames().count(in_identifier) != 0 || IsTemplateParameterName(in_identifier) ||
        HasGeneratedPrefix(in_identifier))
        return true;
    for (const char* lSuffix : kGeneratedSuffixes)
        if (in_identifier.ends_with(lSuffix))
            return true;
    return false;
}

// The copy to std::string is needed because mTaken is looked up by its own key type.
bool CIdentifierMapper::IsUnavailable(std::string_view in_identifier) const {
    return IsAlwaysReserved(in_identifier) || mTaken.count(std::string(in_identifier)) != 0;
}

// Records the name it returns in mTaken, so the same request never gets the same answer twice:
// asking for "node" three times gives "node", "node_1" and "node_2". The text must not be empty,
// since its last character is read below.
std::string CIdentifierMapper::TakeUnique(const std::string& in_requested) {
    // No suffix leads out of a reserved prefix.
    const std::string lBase = HasGeneratedPrefix(in_requested) ? "q" + in_requested : in_requested;
    if (!IsUnavailable(lBase)) {
        mTaken.insert(lBase);
        return lBase;
    }
    // A trailing underscore already separates the number, so a taken "a_" leads to "a_1" and not
    // "a__1".
    const std::string lStem = lBase.back() == '_' ? lBase : lBase + "_";
    // The counter is kept per base text, so a name requested many times resumes after its last
    // suffix instead of trying from 1 again. The reference stays valid because the loop does not
    // touch the map.
    std::uint64_t& lNext = mNextSuffix[lBase];
    for (;;) {
        std::string lCandidate = lStem + std::to_string(++lNext);
        // A candidate can be taken already: if "node_1" was itself requested earlier, a clash on
        // "node" goes on to "node_2".
        if (!IsUnavailable(lCandidate)) {
            mTaken.insert(lCandidate);
            return lCandidate;
        }
    }
}

std::string CIdentifierMapper::MapName(std::string_view in_raw) { return TakeUnique(MakeIdentifierText(in_raw)); }

// The returned reference survives later insertions, because std::unordered_map does not move its
// elements when it rehashes.
const std::string& CIdentifierMapper::MapName(const core::DataID& in_rKey, std::string_view in_raw) {
    const auto lFound = mKeyed.find(in_rKey);
    if (lFound != mKeyed.end())
        return lFound->second;
    // MapName takes a new identifier each time, so it may run only after the lookup has missed;
    // otherwise a repeated key would use up names.
    return mKeyed.emplace(in_rKey, MapName(in_raw)).first->second;
}

// Only looks up: an unknown DataID gives null and takes no name.
const std::string* CIdentifierMapper::FindName(const core::DataID& in_rKey) const {
    const auto lFound = mKeyed.find(in_rKey);
    return lFound == mKeyed.end() ? nullptr : &lFound->second;
}

// A name handed out before this call stays in use; reserving it then changes nothing.
void CIdentifierMapper::Reserve(std::string_view in_identifier) {
    if (in_identifier.empty() || IsDigit(in_identifier[0]) ||
        !std::all_of(in_identifier.begin(), in_identifier.end(), IsIdentifierByte))
        return;
    mTaken.insert(std::string(in_identifier));
}

// Splits the text into maximal runs of identifier bytes and treats everything else as a separator.
// "std::array<Math::Vec3, 4>" reserves std, array, Math and Vec3.
void CIdentifierMapper::ReserveSpelling(std::string_view in_text) {
    std::size_t lPos = 0;
    while (lPos < in_text.size()) {
        if (!IsIdentifierByte(in_text[lPos])) {
            ++lPos;
            continue;
        }
        // Taking the whole run keeps a literal such as 0x10 in one token, which is then dropped
        // for its leading digit; x10 is not reserved by mistake.
        std::size_t lEnd = lPos;
        while (lEnd < in_text.size() && IsIdentifierByte(in_text[lEnd]))
            ++lEnd;
        const std::string_view lToken = in_text.substr(lPos, lEnd - lPos);
        // Keywords such as const are refused by IsAlwaysReserved anyway, so they need no entry in
        // mTaken.
        if (!IsDigit(lToken[0]) && !IsKeyword(lToken))
            Reserve(lToken);
        lPos = lEnd;
    }
}

// Walks the type and its members with an explicit work list instead of recursion, so deep nesting
// does not use up the call stack.
void CIdentifierMapper::ReserveTypeSpellings(const core::Type& in_rType) {
    std::vector<core::Type> lPending{in_rType};
    while (!lPending.empty()) {
        // Copied, not referenced: pop_back destroys the list's element, and the additions below
        // may move the storage.
        const core::Type lType = lPending.back();
        lPending.pop_back();
        // The record is marked before its members are queued, so a type reached again, even
        // through itself, is skipped and the walk ends. The marks last as long as the mapper, so a
        // later call also skips types done earlier.
        if (!lType.IsDefined() || !mReservedTypes.insert(lType.GetRecord()).second)
            continue;
        ReserveSpelling(lType.GetNamePart(true));
        ReserveSpelling(lType.GetNamePart(false));
        // Repeated member types are queued each time and dropped by the check above when their
        // turn comes.
        for (std::uint64_t i = 0; i < lType.GetElementCount(); ++i)
            lPending.emplace_back(lType.GetTable(), lType.GetMember(i).GetType());
    }
}

} // namespace quill::compiler::backend::cppbackend
