// Library file loading: bounded JSON parsing, schema checks with JSON pointers, then a build.
#include "quill/datamodel/libraryloader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <type_traits>
#include <vector>

#include "quill/datamodel/platforms.h"
#include "texts.h"

namespace quill::datamodel {

namespace {

using Json = nlohmann::json;
using detail::Quote;

// Carries one error out of the nested readers and out of the JSON parser's callbacks. Both
// overloads of Fail end in throwing it, and LoadItemLibraryText catches it and moves mError into
// the result, so the first problem met ends the load and the functions between need no error
// returns.
struct LoadFailure {
    LibraryError mError;
};

// Being noreturn matters to callers such as GetInteger, GetCount and ReadFunctionKind, whose last
// statement is a Fail with no return after it.
[[noreturn]] void Fail(std::string in_path, std::string in_message) {
    throw LoadFailure{{std::move(in_path), std::move(in_message)}};
}

// The counterpart of Fail for the two public functions, which return their errors instead of
// throwing them: the library pointer is null and the error holds the path and message.
LibraryResult Failed(std::string in_path, std::string in_message) {
    return LibraryResult{nullptr, {std::move(in_path), std::move(in_message)}};
}

// The JSON pointer of a value, held as its last step and its parent's path; the text is made only
// for a message. A path refers to its parent and the key it names: both must outlive it.
class JsonPath {
public:
    JsonPath() = default;
    // Setting mIsKey keeps a key apart from an index, so that an object key "0" goes through
    // PointerToken while element 0 is written as a plain number. The key is held as a view, so its
    // characters must stay alive as long as the path does.
    JsonPath(const JsonPath& in_rParent, std::string_view in_key) : mParent(&in_rParent), mKey(in_key), mIsKey(true) {}
    JsonPath(const JsonPath& in_rParent, std::size_t in_index) : mParent(&in_rParent), mIndex(in_index) {}

    std::string Text() const {
        std::string text;
        AppendTo(text);
        return text;
    }

private:
    // Recursion reaches the root first, so the steps come out from the outside in. The root has no
    // parent and adds nothing. For kDocument, then "types", then 3, then "name", the text grows as
    // "/types", "/types/3", "/types/3/name".
    void AppendTo(std::string& io_rText) const {
        if (mParent == nullptr)
            return;
        mParent->AppendTo(io_rText);
        io_rText += '/';
        io_rText += mIsKey ? detail::PointerToken(mKey) : std::to_string(mIndex);
    }

    const JsonPath* mParent = nullptr;
    std::string_view mKey;
    std::size_t mIndex = 0;
    bool mIsKey = false;
};

// The root that the reader's paths hang from. It lives as long as the program, so a child may
// point to it at any time.
const JsonPath kDocument;

// For an argument: the temporary lives to the end of the call.
JsonPath Child(const JsonPath& in_rPath, std::string_view in_key) { return JsonPath(in_rPath, in_key); }
// Nested calls such as Child(Child(kDocument, "types"), i) work as arguments because the inner
// path lives until the full expression ends. Keeping the outer result in a variable would leave
// its parent pointer dangling, which is why some loops name listPath and path separately.
JsonPath Child(const JsonPath& in_rPath, std::size_t in_index) { return JsonPath(in_rPath, in_index); }

[[noreturn]] void Fail(const JsonPath& in_rPath, std::string in_message) { Fail(in_rPath.Text(), std::move(in_message)); }

// The byte (counted from 1, like the parser's offsets) where arrays and objects first nest deeper
// than the limit; strings are skipped.
std::optional<std::size_t> FindTooDeepNesting(std::string_view in_text) {
    // Counts the arrays and objects open at this point. The check works on the raw text before
    // parsing, so the depth is bounded before a document is built and before dump(), which
    // recurses into nested values, is called on parts of it.
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < in_text.size(); ++i) {
        const char c = in_text[i];
        if (inString) {
            // The character after a backslash is stepped over, so an escaped quote does not end
            // the string. Without this, brackets in the rest of such a string would be counted as
            // nesting.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The limit itself is allowed: with a limit of 3, "[[[" passes and a fourth "[" is
            // reported at byte 4, from index 3 plus 1.
            if (++depth > kMaxLibraryNestingDepth)
                return i + 1;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth > 0 test keeps a stray closing bracket from wrapping the unsigned count
            // round to a huge value. Unbalanced or mismatched brackets are not reported here; the
            // parser does that.
            --depth;
        }
    }
    return std::nullopt;
}

// Parses a document and rejects a key given twice in one object, naming the object by its JSON
// pointer. A SAX handler over the plain DOM builder: the parser with a callback would rescan each
// parent array on every object's end, quadratic in the array's length.
class DuplicateKeyCheckingParser {
public:
    // The builder writes straight into out_rDocument, which must outlive the parser. It is created
    // with its default of throwing on errors, and LoadItemLibraryText relies on that.
    explicit DuplicateKeyCheckingParser(Json& out_rDocument) : mBuilder(out_rDocument) {}

    // Value() returns true in every case; the && is there to count the element before the builder
    // receives it. The other plain values below follow the same pattern, and leaving the call out
    // of one would shift the indices in later messages.
    bool null() { return Value() && mBuilder.null(); }
    bool boolean(bool in_value) { return Value() && mBuilder.boolean(in_value); }
    bool number_integer(Json::number_integer_t in_value) { return Value() && mBuilder.number_integer(in_value); }
    bool number_unsigned(Json::number_unsigned_t in_value) { return Value() && mBuilder.number_unsigned(in_value); }
    bool number_float(Json::number_float_t in_value, const Json::string_t& in_rText) {
        return Value() && mBuilder.number_float(in_value, in_rText);
    }
    bool string(Json::string_t& io_rValue) { return Value() && mBuilder.string(io_rValue); }
    bool binary(Json::binary_t& io_rValue) { return Value() && mBuilder.binary(io_rValue); }

    bool start_object(std::size_t in_count) {
        // The frame is opened before the builder is called, so mFrames mirrors the containers the
        // parser is inside. The parser's in_count is passed on but not used for the frames.
        Open(false);
        return mBuilder.start_object(in_count);
    }
    bool key(Json::string_t& io_rKey) {
        // A key event comes only inside an object, so the last frame exists and belongs to that
        // object.
        Frame& frame = mFrames.back();
        // This must come before the builder sees the key, because the plain DOM builder would let
        // a second value replace the first without a word. The path names the object, not the key:
        // for a repeated "name" in {"types":[{...}]} the frames are the root, the array and the
        // element, giving "/types/0".
        if (!frame.mKeys.Insert(io_rKey))
            Fail(PathOf(mFrames.size()), "the key " + Quote(io_rKey) + " is given twice");
        // Remembered for PathOfNextValue and for Open, which need the key to name the value that
        // follows it.
        frame.mKey = io_rKey;
        return mBuilder.key(io_rKey);
    }
    bool end_object() {
        // The parser reports an end only for a container it has started, so there is a frame to
        // remove. Its key set goes with it, and the same keys may then be used again in the next
        // object.
        mFrames.pop_back();
        return mBuilder.end_object();
    }
    bool start_array(std::size_t in_count) {
        Open(true);
        return mBuilder.start_array(in_count);
    }
    bool end_array() {
        mFrames.pop_back();
        return mBuilder.end_array();
    }
    // A number too large for a double is the one error of a well-formed text: it gets the JSON
    // pointer of its place like every error of the library's meaning.
    template <class Exception>
    bool parse_error(std::size_t in_position, const std::string& in_rToken, const Exception& in_rError) {
        // The exception type is known at compile time, so this branch exists only in the
        // out_of_range instance. The number was never passed to Value(), so the count still is its
        // index: in {"types":[1,1e999]} one element has been counted and the path is "/types/1".
        // Other errors go to the builder, which throws them.
        if constexpr (std::is_same_v<Exception, Json::out_of_range>)
            Fail(PathOfNextValue(), "the number " + in_rToken + " is too large");
        return mBuilder.parse_error(in_position, in_rToken, in_rError);
    }

private:
    // The keys of one object: a short list searched in turn, a set once there are many.
    class KeySet {
    public:
        // False when the key is there already.
        bool Insert(const std::string& in_key) {
            // An empty mMany means the short list is still in use. Once the keys have moved over,
            // mMany stays non-empty, so no separate flag is needed.
            if (mMany.empty()) {
                // The search comes before the size test, so a repeat is found even when the list
                // is full and the move to the set is skipped.
                if (std::find(mFew.begin(), mFew.end(), in_key) != mFew.end())
                    return false;
                if (mFew.size() < kFewKeys) {
                    // Room for the whole short list is taken with the first key, so an object
                    // without keys allocates nothing here and later calls find the space already
                    // there.
                    mFew.reserve(kFewKeys);
                    mFew.push_back(in_key);
                    return true;
                }
                // Reached by the 17th distinct key: the 16 listed ones go into the set, then the
                // new one is added below. From there on a lookup takes logarithmic time, which
                // keeps objects with very many keys from costing quadratic time.
                mMany.insert(mFew.begin(), mFew.end());
                mFew.clear();
            }
            return mMany.insert(in_key).second;
        }

    private:
        static constexpr std::size_t kFewKeys = 16;
        std::vector<std::string> mFew;
        std::set<std::string> mMany;
    };

    // One open array or object. Besides its own state it stores the step that leads to it from its
    // parent, so a path can be put together from the frames alone when a message needs one.
    struct Frame {
        bool mIsArray = false;
        // For an array, the number of elements already begun, which is also the index of the next
        // one. Objects leave it at 0.
        std::size_t mCount = 0;
        // The latest key of an object.
        std::string mKey;
        KeySet mKeys;
        // The step from the enclosing array or object: an index or a key.
        std::size_t mStepIndex = 0;
        std::string mStepKey;
        bool mStepIsKey = false;
    };

    // A plain value takes its place in the innermost array.
    bool Value() {
        // No frame is open when the whole document is a single plain value. In an object nothing
        // is counted, because the latest key already names the place.
        if (!mFrames.empty() && mFrames.back().mIsArray)
            ++mFrames.back().mCount;
        return true;
    }

    void Open(bool in_isArray) {
        Frame frame;
        frame.mIsArray = in_isArray;
        if (!mFrames.empty()) {
            // The next element of the innermost array or object.
            Frame& parent = mFrames.back();
            if (parent.mIsArray) {
                // The new container takes the current count as its index and uses it up at once.
                // In [5,{...}] the 5 raises the count to 1, the object gets step 1, and the count
                // becomes 2 for whatever follows.
                frame.mStepIndex = parent.mCount++;
            } else {
                frame.mStepIsKey = true;
                frame.mStepKey = parent.mKey;
            }
        }
        // This must stay last: adding a frame can reallocate the vector, after which the reference
        // to the parent would no longer be valid.
        mFrames.push_back(std::move(frame));
    }

    // The JSON pointer of the value being read: the next element of the innermost array, or the
    // value of the innermost object's latest key.
    std::string PathOfNextValue() const {
        std::string path = PathOf(mFrames.size());
        // With no open container the value is the document itself, so the path has no steps to
        // add.
        if (mFrames.empty())
            return path;
        const Frame& frame = mFrames.back();
        path += '/';
        path += frame.mIsArray ? std::to_string(frame.mCount) : detail::PointerToken(frame.mKey);
        return path;
    }

    // The JSON pointer of the first in_count open frames, made only for a message.
    std::string PathOf(std::size_t in_count) const {
        std::string path;
        // Starts at 1 because the first frame is the document's root, which no step leads to. A
        // count of 0 or 1 therefore gives an empty path.
        for (std::size_t i = 1; i < in_count; ++i) {
            const Frame& frame = mFrames[i];
            path += '/';
            path += frame.mStepIsKey ? detail::PointerToken(frame.mStepKey) : std::to_string(frame.mStepIndex);
        }
        return path;
    }

    nlohmann::detail::json_sax_dom_parser<Json> mBuilder;
    std::vector<Frame> mFrames;
};

// Selects the case in Declare. A new kind needs an entry in Kinds(), which ties it to its name and
// keys, and a case there.
enum class EKind { Simple, Enum, Struct, StaticArray, DynamicArray, Reference, Functor, SIMDContainer, Ambiguous, Contradiction };

// What one kind of type adds to the common keys. Required and optional keys are both accepted, but
// ReadType insists on the required ones before anything is declared.
struct KindSchema {
    const char* mName;
    EKind mKind;
    std::vector<const char*> mRequired;
    std::vector<const char*> mOptional;
};

// The one table of type kinds, built on the first call. ReadType takes from it the lookup by name,
// the keys to accept, the keys that belong to other kinds and the list of names in the "unknown
// kind" message, whose order is the order here.
const std::vector<KindSchema>& Kinds() {
    static const std::vector<KindSchema> kinds = {
        {"simple", EKind::Simple, {}, {"members"}},
        {"enum", EKind::Enum, {}, {"values"}},
        {"struct", EKind::Struct, {}, {"members"}},
        {"staticArray", EKind::StaticArray, {"element", "count"}, {}},
        {"dynamicArray", EKind::DynamicArray, {"element"}, {}},
        {"reference", EKind::Reference, {"target"}, {}},
        {"functor", EKind::Functor, {"returns"}, {"parameters"}},
        {"simdContainer", EKind::SIMDContainer, {"container", "shortName", "element", "iterator", "value"},
         {"wholeValueAccess", "singleton"}},
        {"ambiguous", EKind::Ambiguous, {}, {}},
        {"contradiction", EKind::Contradiction, {}, {}},
    };
    return kinds;
}

// Lets CheckKeys word its message: a kind found in the table is a type's, another one is an
// item's.
bool IsTypeKind(std::string_view in_kind) {
    const auto& kinds = Kinds();
    return std::any_of(kinds.begin(), kinds.end(), [&](const KindSchema& in_rKind) { return in_kind == in_rKind.mName; });
}

// Accepted for types of every kind. ReadType itself reads "name" and "kind"; the rest are optional
// and read by ReadCommon, so a key added here needs a reader there or it would be accepted and
// ignored.
const std::vector<const char*> kCommonKeys = {"name", "kind", "uid", "folder", "category", "isA", "cppName", "layout", "lifespan"};

// Reads the JSON document into the builder's declarations; every value is checked for its JSON
// type here, its meaning by the builder.
class LibraryReader {
public:
    // The builder is held by reference and must outlive the reader. The include base is used by
    // ResolvedIncludePath alone.
    LibraryReader(LibraryBuilder& io_rBuilder, std::string in_includeBase)
        : mBuilder(io_rBuilder), mIncludeBase(std::move(in_includeBase)) {}

    void ReadLibrary(const Json& in_rDocument) {
        if (!in_rDocument.is_object())
            Fail("", "the library must be a JSON object");
        CheckKeys(in_rDocument, kDocument, {"types", "items", "animationDelta", "controllerTypes"}, {});
        if (in_rDocument.contains("animationDelta"))
            mBuilder.SetAnimationDelta(GetBool(in_rDocument.at("animationDelta"), Child(kDocument, "animationDelta")));
        if (in_rDocument.contains("controllerTypes"))
            mBuilder.SetControllerTypes(GetBool(in_rDocument.at("controllerTypes"), Child(kDocument, "controllerTypes")));
        // "types" may be left out only when "items" is there. For an empty object the condition
        // holds, and GetArray then reports the missing key "types"; a document with just "items"
        // skips this block.
        if (in_rDocument.contains("types") || !in_rDocument.contains("items")) {
            const Json& types = GetArray(in_rDocument, kDocument, "types", kMaxLibraryTypes);
            for (std::size_t i = 0; i < types.size(); ++i)
                ReadType(types[i], Child(Child(kDocument, "types"), i));
        }
        if (in_rDocument.contains("items")) {
            const Json& items = GetArray(in_rDocument, kDocument, "items", kMaxLibraryItems);
            for (std::size_t i = 0; i < items.size(); ++i)
                ReadItem(items[i], Child(Child(kDocument, "items"), i));
        }
    }

private:
    // Returns its argument so that a check and a use fit in one line. Callers that already have
    // the value call it for the check alone.
    static const Json& GetObject(const Json& in_rValue, const JsonPath& in_path) {
        if (!in_rValue.is_object())
            Fail(in_path, "must be an object");
        return in_rValue;
    }

    static const Json& GetArray(const Json& in_rObject, const JsonPath& in_path, const char* in_key,
                                std::size_t in_maxEntries) {
        const JsonPath path(in_path, in_key);
        // A missing key is reported at the object that lacks it, while a wrong type or too many
        // entries are reported at the key's own path.
        const Json& value = Require(in_rObject, in_path, in_key);
        if (!value.is_array())
            Fail(path, "must be an array");
        if (value.size() > in_maxEntries)
            Fail(path, "more than " + std::to_string(in_maxEntries) + " entries");
        return value;
    }

    static const Json& Require(const Json& in_rObject, const JsonPath& in_path, const char* in_key) {
        const auto found = in_rObject.find(in_key);
        if (found == in_rObject.end())
            Fail(in_path, "missing key " + Quote(in_key));
        return *found;
    }

    static std::string GetString(const Json& in_rValue, const JsonPath& in_path) {
        if (!in_rValue.is_string())
            Fail(in_path, "must be a string");
        return in_rValue.get<std::string>();
    }

    static std::string GetString(const Json& in_rObject, const JsonPath& in_path, const char* in_key) {
        return GetString(Require(in_rObject, in_path, in_key), Child(in_path, in_key));
    }

    static std::int64_t GetInteger(const Json& in_rValue, const JsonPath& in_path) {
        // nlohmann's is_number_integer() is true for unsigned values too, so the second test
        // leaves just those stored as signed, such as -5.
        if (in_rValue.is_number_integer() && !in_rValue.is_number_unsigned())
            return in_rValue.get<std::int64_t>();
        // The parser stores a number without a minus sign as unsigned, so this is the usual way
        // for 0 and above. 9223372036854775807 passes, and 9223372036854775808 fails instead of
        // turning negative in the cast. A number with a fraction, such as 5.0, is stored as
        // floating point and fails too.
        if (in_rValue.is_number_unsigned() &&
            in_rValue.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(in_rValue.get<std::uint64_t>());
        Fail(in_path, "must be an integer of 64 bits");
    }

    static std::uint64_t GetCount(const Json& in_rValue, const JsonPath& in_path) {
        if (in_rValue.is_number_unsigned())
            return in_rValue.get<std::uint64_t>();
        // Takes a non-negative number that is stored as signed, such as one written "-0". A value
        // of -1 falls through to the message, so the cast does not wrap.
        if (in_rValue.is_number_integer() && in_rValue.get<std::int64_t>() >= 0)
            return static_cast<std::uint64_t>(in_rValue.get<std::int64_t>());
        Fail(in_path, "must be a non-negative integer");
    }

    static bool GetBool(const Json& in_rValue, const JsonPath& in_path) {
        if (!in_rValue.is_boolean())
            Fail(in_path, "must be true or false");
        return in_rValue.get<bool>();
    }

    // Every key must be one of the allowed ones; a key of another kind of type is named as such.
    // A fixed list of keys, with no other kinds to name.
    static void CheckKeys(const Json& in_rObject, const JsonPath& in_path, std::initializer_list<const char*> in_allowed,
                          std::initializer_list<const char*>) {
        // The null kind switches off the "does not apply" message, so a key outside the list is
        // plainly unknown.
        CheckKeys(in_rObject, in_path, std::span<const char* const>(in_allowed.begin(), in_allowed.size()), {}, nullptr);
    }

    static void CheckKeys(const Json& in_rObject, const JsonPath& in_path, const std::vector<const char*>& in_allowed,
                          const std::vector<const char*>& in_otherKinds, const char* in_kind) {
        // Both vectors are turned into spans so that the overload below does the work for fixed
        // and assembled lists alike.
        CheckKeys(in_rObject, in_path, std::span<const char* const>(in_allowed), std::span<const char* const>(in_otherKinds),
                  in_kind);
    }

    static void CheckKeys(const Json& in_rObject, const JsonPath& in_path, std::span<const char* const> in_allowed,
                          std::span<const char* const> in_otherKinds, const char* in_kind) {
        for (const auto& entry : in_rObject.items()) {
            const std::string& key = entry.key();
            const auto is = [&key](const char* in_name) { return key == in_name; };
            if (std::any_of(in_allowed.begin(), in_allowed.end(), is))
                continue;
            // The lists of other kinds also hold this kind's own keys, which does no harm because
            // allowed keys were passed over above. For a struct, "count" is said not to apply to a
            // type of that kind, while a misspelt "cuont" is unknown.
            if (in_kind != nullptr && std::any_of(in_otherKinds.begin(), in_otherKinds.end(), is))
                Fail(in_path, "the key " + Quote(key) + " does not apply to " +
                                  (in_kind == std::string_view("globalConstant") || !IsTypeKind(in_kind) ? "an item" : "a type") +
                                  " of kind " + Quote(in_kind));
            Fail(in_path, "unknown key " + Quote(key));
        }
    }

    static NamedTypeList ReadNamedTypes(const Json& in_rType, const JsonPath& in_path, const char* in_key) {
        NamedTypeList list;
        // An absent list means an empty one, so a type without "members" or "parameters" is
        // accepted.
        if (!in_rType.contains(in_key))
            return list;
        const Json& entries = GetArray(in_rType, in_path, in_key, kMaxLibraryListEntries);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The list path needs a name of its own: path points to it and is used over several
            // statements, longer than a temporary would live.
            const JsonPath listPath(in_path, in_key);
            const JsonPath path(listPath, i);
            const Json& entry = GetObject(entries[i], path);
            CheckKeys(entry, path, {"name", "type"}, {});
            list.emplace_back(GetString(entry, path, "name"), GetString(entry, path, "type"));
        }
        return list;
    }

    void ReadType(const Json& in_rType, const JsonPath& in_path) {
        GetObject(in_rType, in_path);
        // The kind is read before the other keys because it decides which of them are allowed.
        const std::string kindName = GetString(in_rType, in_path, "kind");
        const auto& kinds = Kinds();
        const auto schema = std::find_if(kinds.begin(), kinds.end(),
                                         [&kindName](const KindSchema& in_rKind) { return kindName == in_rKind.mName; });
        if (schema == kinds.end()) {
            std::string names;
            for (const KindSchema& kind : kinds)
                names += (names.empty() ? "" : ", ") + std::string(kind.mName);
            Fail(Child(in_path, "kind"), "unknown kind " + Quote(kindName) + " (one of " + names + ")");
        }
        std::vector<const char*> allowed = kCommonKeys;
        allowed.insert(allowed.end(), schema->mRequired.begin(), schema->mRequired.end());
        allowed.insert(allowed.end(), schema->mOptional.begin(), schema->mOptional.end());
        // The keys of all kinds together, used to tell a misplaced key from an unknown one.
        std::vector<const char*> otherKinds;
        for (const KindSchema& kind : kinds) {
            otherKinds.insert(otherKinds.end(), kind.mRequired.begin(), kind.mRequired.end());
            otherKinds.insert(otherKinds.end(), kind.mOptional.begin(), kind.mOptional.end());
        }
        // Checked before the required keys, so a misspelt required key is reported under the name
        // the file uses and not as missing.
        CheckKeys(in_rType, in_path, allowed, otherKinds, schema->mName);
        // After this loop Declare may use at("count") directly. Without it a missing key would
        // surface as nlohmann's own exception, with no JSON pointer.
        for (const char* key : schema->mRequired)
            Require(in_rType, in_path, key);

        std::string name = GetString(in_rType, in_path, "name");
        const auto text = [&](const char* in_key) { return GetString(in_rType, in_path, in_key); };
        TypeBuilder type = Declare(*schema, in_rType, in_path, std::move(name), text);
        // The path is handed over as text because the JsonPath ends with the caller's loop step,
        // while the builder goes on to Build() after the reading is done.
        type.At(in_path.Text());
        ReadCommon(in_rType, in_path, type);
    }

    template <class Text>
    TypeBuilder Declare(const KindSchema& in_rSchema, const Json& in_rType, const JsonPath& in_path, std::string in_name,
                        const Text& in_text) {
        switch (in_rSchema.mKind) {
        case EKind::Simple:
        case EKind::Struct: {
            // Simple and Struct share a case because both read "members" the same way; they differ
            // just in the builder call.
            TypeBuilder type = in_rSchema.mKind == EKind::Simple ? mBuilder.Simple(std::move(in_name))
                                                                 : mBuilder.Struct(std::move(in_name));
            for (auto& [member, memberType] : ReadNamedTypes(in_rType, in_path, "members"))
                type.Member(std::move(member), std::move(memberType));
            return type;
        }
        case EKind::Enum: {
            // The values are gathered first because Enum takes the whole list at once. They are
            // signed, so negative ones are accepted.
            std::vector<std::pair<std::string, std::int64_t>> values;
            if (in_rType.contains("values")) {
                const Json& entries = GetArray(in_rType, in_path, "values", kMaxLibraryListEntries);
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    const JsonPath listPath(in_path, "values");
                    const JsonPath path(listPath, i);
                    const Json& entry = GetObject(entries[i], path);
                    CheckKeys(entry, path, {"name", "value"}, {});
                    values.emplace_back(GetString(entry, path, "name"),
                                        GetInteger(Require(entry, path, "value"), Child(path, "value")));
                }
            }
            return mBuilder.Enum(std::move(in_name), std::move(values));
        }
        case EKind::StaticArray:
            return mBuilder.StaticArray(std::move(in_name), in_text("element"),
                                        GetCount(in_rType.at("count"), Child(in_path, "count")));
        case EKind::DynamicArray: return mBuilder.DynamicArray(std::move(in_name), in_text("element"));
        case EKind::Reference: return mBuilder.Reference(std::move(in_name), in_text("target"));
        case EKind::Functor:
            return mBuilder.Functor(std::move(in_name), in_text("returns"), ReadNamedTypes(in_rType, in_path, "parameters"));
        case EKind::SIMDContainer: {
            // The five texts fill the spec by position, so their order must match the order of its
            // fields. They are all strings, and the compiler would not notice two of them swapped.
            SIMDContainerSpec spec{in_text("container"), in_text("shortName"), in_text("element"), in_text("iterator"),
                                   in_text("value")};
            // The two flags keep the spec's own defaults when the file leaves them out.
            if (in_rType.contains("wholeValueAccess"))
                spec.mWholeValueAccess = GetBool(in_rType.at("wholeValueAccess"), Child(in_path, "wholeValueAccess"));
            if (in_rType.contains("singleton"))
                spec.mSingleton = GetBool(in_rType.at("singleton"), Child(in_path, "singleton"));
            return mBuilder.SIMDContainer(std::move(in_name), std::move(spec));
        }
        case EKind::Ambiguous: return mBuilder.Ambiguous(std::move(in_name));
        case EKind::Contradiction: return mBuilder.Contradiction(std::move(in_name));
        }
        // Each kind of the enum returns from its case, so ReadType does not get here. The call
        // ends the function without a value to return.
        Fail(in_path, "unknown kind");
    }

    static void ReadCommon(const Json& in_rType, const JsonPath& in_path, TypeBuilder& io_rType) {
        if (in_rType.contains("uid"))
            io_rType.Uid(GetString(in_rType, in_path, "uid"));
        if (in_rType.contains("folder"))
            io_rType.Folder(GetString(in_rType, in_path, "folder"));
        if (in_rType.contains("category"))
            io_rType.Category(GetInteger(in_rType.at("category"), Child(in_path, "category")));
        if (in_rType.contains("isA")) {
            const Json& parents = GetArray(in_rType, in_path, "isA", kMaxLibraryListEntries);
            for (std::size_t i = 0; i < parents.size(); ++i)
                io_rType.IsA(GetString(parents[i], Child(Child(in_path, "isA"), i)));
        }
        if (in_rType.contains("cppName")) {
            const JsonPath path(in_path, "cppName");
            const Json& names = GetObject(in_rType.at("cppName"), path);
            CheckKeys(names, path, {"qualified", "unqualified"}, {});
            // Once "cppName" is given, both of its parts are required.
            io_rType.NameParts(GetString(names, path, "qualified"), GetString(names, path, "unqualified"));
        }
        if (in_rType.contains("layout"))
            ReadLayouts(in_rType.at("layout"), Child(in_path, "layout"), io_rType);
        if (in_rType.contains("lifespan")) {
            const JsonPath path(in_path, "lifespan");
            const Json& lifespan = GetObject(in_rType.at("lifespan"), path);
            // The order is that of the arguments to Lifespan below: the index ties each key to its
            // place in functions.
            static const char* const kFunctions[] = {"constructor", "destructor", "other", "assignment"};
            CheckKeys(lifespan, path, {kFunctions[0], kFunctions[1], kFunctions[2], kFunctions[3]}, {});
            std::string functions[4];
            for (std::size_t i = 0; i < 4; ++i) {
                if (!lifespan.contains(kFunctions[i]))
                    continue;
                functions[i] = GetString(lifespan, path, kFunctions[i]);
                // An empty string in functions stands for a function that is not given, so an
                // empty name in the file is refused instead of being taken for an absent one.
                if (functions[i].empty())
                    Fail(Child(path, kFunctions[i]), "must name a functor type");
            }
            io_rType.Lifespan(functions[0], functions[1], functions[2], functions[3]);
        }
    }

    static void ReadLayouts(const Json& in_rLayouts, const JsonPath& in_path, TypeBuilder& io_rType) {
        GetObject(in_rLayouts, in_path);
        for (const auto& [key, value] : in_rLayouts.items()) {
            const JsonPath path(in_path, key);
            // Names are tried first, then "default", and a number last, when no name matched.
            std::optional<std::uint32_t> code = FindPlatformCode(key);
            // The number test runs from left to right: one or two characters, digits alone, no
            // leading zero, then the range. So std::stoul sees neither a non-digit nor a number
            // too big for it, both of which would make it throw. "7" can pass; "0", "07" and "100"
            // are refused.
            if (key == "default")
                code = kDefaultPlatformCode;
            else if (!code && !key.empty() && key.size() <= 2 &&
                     std::all_of(key.begin(), key.end(), [](char in_c) { return in_c >= '0' && in_c <= '9'; }) &&
                     key[0] != '0' && std::stoul(key) <= kLastPlatformCode)
                code = static_cast<std::uint32_t>(std::stoul(key));
            if (!code)
                Fail(path, "unknown platform " + Quote(key) + " (a platform name, a code from 1 to " +
                               std::to_string(kLastPlatformCode) + " or \"default\")");
            GetObject(value, path);
            CheckKeys(value, path, {"size", "alignment"}, {});
            // The key goes along with the code because the same platform can be written by its
            // name or by its number, and the code alone no longer tells which was used.
            io_rType.Size(*code, GetInteger(Require(value, path, "size"), Child(path, "size")),
                          GetInteger(Require(value, path, "alignment"), Child(path, "alignment")), key);
        }
    }

    // ---- items

    static std::string GetText(const Json& in_rObject, const JsonPath& in_path, const char* in_key) {
        return GetString(Require(in_rObject, in_path, in_key), Child(in_path, in_key));
    }

    // Ids of nodes and connections may use the full unsigned 64-bit range, unlike the values read
    // by GetInteger.
    static std::uint64_t GetId(const Json& in_rObject, const JsonPath& in_path, const char* in_key) {
        return GetCount(Require(in_rObject, in_path, in_key), Child(in_path, in_key));
    }

    static PortSpec ReadPort(const Json& in_rPort, const JsonPath& in_path) {
        GetObject(in_rPort, in_path);
        CheckKeys(in_rPort, in_path, {"name", "type", "displayName", "default", "skip"}, {});
        PortSpec port;
        port.mName = GetText(in_rPort, in_path, "name");
        port.mType = GetText(in_rPort, in_path, "type");
        if (in_rPort.contains("displayName"))
            port.mDisplayName = GetText(in_rPort, in_path, "displayName");
        // Any JSON value is accepted and kept as JSON text, so the string "a" keeps its quotes and
        // an explicit null becomes the text null, distinct from a missing key. The text is made
        // from the parsed value, not copied from the file: 1.50 becomes 1.5.
        if (in_rPort.contains("default"))
            port.mDefault = in_rPort.at("default").dump();
        if (in_rPort.contains("skip"))
            port.mSkip = GetBool(in_rPort.at("skip"), Child(in_path, "skip"));
        return port;
    }

    // As with ReadTexts and ReadMap, a missing key gives an empty list, so callers can loop over
    // the result without testing for the key. They own the list and may move its entries out.
    static std::vector<PortSpec> ReadPorts(const Json& in_rObject, const JsonPath& in_path, const char* in_key) {
        std::vector<PortSpec> ports;
        if (!in_rObject.contains(in_key))
            return ports;
        const Json& entries = GetArray(in_rObject, in_path, in_key, kMaxLibraryListEntries);
        for (std::size_t i = 0; i < entries.size(); ++i)
            ports.push_back(ReadPort(entries[i], Child(Child(in_path, in_key), i)));
        return ports;
    }

    static std::vector<std::string> ReadTexts(const Json& in_rObject, const JsonPath& in_path, const char* in_key) {
        std::vector<std::string> texts;
        if (!in_rObject.contains(in_key))
            return texts;
        const Json& entries = GetArray(in_rObject, in_path, in_key, kMaxLibraryListEntries);
        for (std::size_t i = 0; i < entries.size(); ++i)
            texts.push_back(GetString(entries[i], Child(Child(in_path, in_key), i)));
        return texts;
    }

    // An object of keys to values, in file order; values as JSON texts or strings.
    template <class Value>
    static std::vector<std::pair<std::string, std::string>> ReadMap(const Json& in_rObject, const JsonPath& in_path,
                                                                     const char* in_key, Value in_value) {
        std::vector<std::pair<std::string, std::string>> entries;
        if (!in_rObject.contains(in_key))
            return entries;
        const JsonPath path(in_path, in_key);
        const Json& map = GetObject(in_rObject.at(in_key), path);
        // An object does not pass through GetArray, so the limit on entries is applied here.
        if (map.size() > kMaxLibraryListEntries)
            Fail(path, "more than " + std::to_string(kMaxLibraryListEntries) + " entries");
        // The default nlohmann::json object keeps its keys sorted, so the entries come out in key
        // order. The parser has already refused repeated keys, so each key appears once.
        for (const auto& [key, value] : map.items())
            entries.emplace_back(key, in_value(value, Child(path, key)));
        return entries;
    }

    // The unused path gives it the same signature as AsString, so that either can be passed to
    // ReadMap as in_value.
    static std::string AsJsonText(const Json& in_rValue, const JsonPath&) { return in_rValue.dump(); }
    static std::string AsString(const Json& in_rValue, const JsonPath& in_path) { return GetString(in_rValue, in_path); }

    // Reads the "source" or "target" of a connection. Node and port are required; without "path"
    // the spec keeps its default.
    static ConnectionEndSpec ReadEnd(const Json& in_rConnection, const JsonPath& in_path, const char* in_key) {
        const JsonPath path(in_path, in_key);
        const Json& end = GetObject(Require(in_rConnection, in_path, in_key), path);
        CheckKeys(end, path, {"node", "port", "path"}, {});
        ConnectionEndSpec spec;
        spec.mNode = GetId(end, path, "node");
        spec.mPort = GetText(end, path, "port");
        if (end.contains("path"))
            spec.mPath = GetText(end, path, "path");
        return spec;
    }

    void ReadItem(const Json& in_rItem, const JsonPath& in_path) {
        GetObject(in_rItem, in_path);
        // The keys that belong to each kind alone. "inputs", "outputs" and "metadata" are shared
        // by the kinds other than globalConstant and are added below.
        static const std::vector<std::pair<const char*, std::vector<const char*>>> kItemKinds = {
            {"solver", {"init", "solve", "term", "library", "workingSpace"}},
            {"polymorphicSolver", {"specialization", "portMap"}},
            {"compound", {"looping", "includeFiles", "includePaths", "inputNode", "outputNode", "nodes", "connections"}},
            {"proxy", {}},
            {"forwardingFunction", {}},
            {"globalConstant", {"type", "value"}},
        };
        const std::string kindName = GetText(in_rItem, in_path, "kind");
        const auto kind = std::find_if(kItemKinds.begin(), kItemKinds.end(),
                                       [&](const auto& in_rKind) { return kindName == in_rKind.first; });
        if (kind == kItemKinds.end()) {
            std::string names;
            for (const auto& known : kItemKinds)
                names += (names.empty() ? "" : ", ") + std::string(known.first);
            Fail(Child(in_path, "kind"), "unknown item kind " + Quote(kindName) + " (one of " + names + ")");
        }
        const bool isConstant = kindName == "globalConstant";
        std::vector<const char*> allowed = {"name", "kind", "uid", "folder"};
        if (!isConstant)
            allowed.insert(allowed.end(), {"inputs", "outputs", "metadata"});
        allowed.insert(allowed.end(), kind->second.begin(), kind->second.end());
        // The shared keys are listed here as well, so that "inputs" on a global constant is
        // reported as not applying to that kind and not as unknown.
        std::vector<const char*> otherKinds = {"inputs", "outputs", "metadata"};
        for (const auto& known : kItemKinds)
            otherKinds.insert(otherKinds.end(), known.second.begin(), known.second.end());
        CheckKeys(in_rItem, in_path, allowed, otherKinds, kindName.c_str());

        std::string name = GetText(in_rItem, in_path, "name");
        // A lambda called on the spot, so that item is initialised directly by the one builder
        // call that fits. One branch runs, so name is moved once. The last return needs no test
        // because the lookup above has already refused names outside the table; there "type" is
        // required.
        ItemBuilder item = [&] {
            if (kindName == "solver")
                return mBuilder.Solver(std::move(name));
            if (kindName == "polymorphicSolver")
                return mBuilder.PolymorphicSolver(std::move(name));
            if (kindName == "compound")
                return mBuilder.Compound(std::move(name));
            if (kindName == "proxy")
                return mBuilder.Proxy(std::move(name));
            if (kindName == "forwardingFunction")
                return mBuilder.ForwardingFunction(std::move(name));
            return mBuilder.GlobalConstant(std::move(name), GetText(in_rItem, in_path, "type"));
        }();
        item.At(in_path.Text());
        if (in_rItem.contains("uid"))
            item.Uid(GetText(in_rItem, in_path, "uid"));
        if (in_rItem.contains("folder"))
            item.Folder(GetText(in_rItem, in_path, "folder"));
        for (PortSpec& port : ReadPorts(in_rItem, in_path, "inputs"))
            item.Input(std::move(port));
        for (PortSpec& port : ReadPorts(in_rItem, in_path, "outputs"))
            item.Output(std::move(port));
        for (auto& [key, value] : ReadMap(in_rItem, in_path, "metadata", AsJsonText))
            item.Metadata(std::move(key), std::move(value));
        if (isConstant) {
            // A constant without "value" passes an empty string, while "value": null passes the
            // text null, so the two stay apart.
            item.Value(in_rItem.contains("value") ? in_rItem.at("value").dump() : std::string());
            // The keys read below do not apply to a constant, and CheckKeys has already refused
            // them.
            return;
        }
        // From here on the keys are read without asking for the kind again: CheckKeys has let
        // through just those that belong to it, so for a proxy none of the blocks below finds
        // anything.
        if (in_rItem.contains("init"))
            item.Init(GetText(in_rItem, in_path, "init"));
        for (std::string& text : ReadTexts(in_rItem, in_path, "solve"))
            item.Solve(std::move(text));
        if (in_rItem.contains("term"))
            item.Term(GetText(in_rItem, in_path, "term"));
        if (in_rItem.contains("library"))
            item.Library(GetText(in_rItem, in_path, "library"));
        if (in_rItem.contains("workingSpace"))
            item.WorkingSpace(GetText(in_rItem, in_path, "workingSpace"));
        if (in_rItem.contains("specialization"))
            item.Specialization(GetText(in_rItem, in_path, "specialization"));
        for (auto& [port, mapped] : ReadMap(in_rItem, in_path, "portMap", AsString))
            item.MapPort(std::move(port), std::move(mapped));
        if (in_rItem.contains("looping"))
            item.Looping(GetBool(in_rItem.at("looping"), Child(in_path, "looping")));
        for (std::string& file : ReadTexts(in_rItem, in_path, "includeFiles"))
            item.IncludeFile(std::move(file));
        for (std::string& path : ReadTexts(in_rItem, in_path, "includePaths"))
            item.IncludePath(ResolvedIncludePath(std::move(path)));
        // Both nodes have the same shape, so one loop reads them and the key picks the builder
        // call at the end.
        for (const char* key : {"inputNode", "outputNode"}) {
            if (!in_rItem.contains(key))
                continue;
            const JsonPath path(in_path, key);
            const Json& node = GetObject(in_rItem.at(key), path);
            CheckKeys(node, path, {"id", "name"}, {});
            const std::uint64_t id = GetId(node, path, "id");
            std::string nodeName = GetText(node, path, "name");
            // The string_view makes this a comparison of characters. With key alone, == would
            // compare two pointers.
            if (std::string_view(key) == "inputNode")
                item.InputNode(id, std::move(nodeName));
            else
                item.OutputNode(id, std::move(nodeName));
        }
        if (in_rItem.contains("nodes")) {
            // Nodes and connections are held to kMaxLibraryGraphEntries instead of the limit used
            // for the other lists.
            const Json& nodes = GetArray(in_rItem, in_path, "nodes", kMaxLibraryGraphEntries);
            for (std::size_t i = 0; i < nodes.size(); ++i)
                ReadNode(item, nodes[i], Child(Child(in_path, "nodes"), i));
        }
        if (in_rItem.contains("connections")) {
            const Json& connections = GetArray(in_rItem, in_path, "connections", kMaxLibraryGraphEntries);
            for (std::size_t i = 0; i < connections.size(); ++i) {
                const JsonPath listPath(in_path, "connections");
                const JsonPath path(listPath, i);
                const Json& connection = GetObject(connections[i], path);
                CheckKeys(connection, path, {"id", "source", "target", "loopFeedback"}, {});
                // A fresh spec for each connection, so a "loopFeedback" or "path" set by one does
                // not carry over to the next.
                ConnectionSpec spec;
                spec.mID = GetId(connection, path, "id");
                spec.mSource = ReadEnd(connection, path, "source");
                spec.mTarget = ReadEnd(connection, path, "target");
                if (connection.contains("loopFeedback"))
                    spec.mLoopFeedback = GetBool(connection.at("loopFeedback"), Child(path, "loopFeedback"));
                item.Connect(std::move(spec));
            }
        }
    }

    static ItemType ReadFunctionKind(const Json& in_rNode, const JsonPath& in_path) {
        // Not the same list as the item kinds: a node can refer to a "builtinFunction", which a
        // library cannot declare as an item, and "globalConstant" is not accepted here.
        static const std::vector<std::pair<const char*, ItemType>> kFunctionKinds = {
            {"solver", QuillType::gSolver},
            {"polymorphicSolver", QuillType::gPolymorphicSolver},
            {"compound", QuillType::gCompound},
            {"proxy", QuillType::gProxy},
            {"forwardingFunction", QuillType::gForwardingFunction},
            {"builtinFunction", QuillType::gBuiltinFunction},
        };
        const std::string kindName = GetText(in_rNode, in_path, "functionKind");
        std::string names;
        for (const auto& [known, kind] : kFunctionKinds) {
            if (kindName == known)
                return kind;
            // The names are collected while searching, so the list is complete exactly when
            // nothing matched and the message needs it.
            names += (names.empty() ? "" : ", ") + std::string(known);
        }
        Fail(Child(in_path, "functionKind"), "unknown function kind " + Quote(kindName) + " (one of " + names + ")");
    }

    // "portTypes": a port name to a type, which types every port of the name, or to
    // {"input": type, "output": type}, which types the port of each direction given.
    static void ReadPortTypes(NodeBuilder& io_rNode, const Json& in_rNode, const JsonPath& in_path) {
        if (!in_rNode.contains("portTypes"))
            return;
        const JsonPath path(in_path, "portTypes");
        const Json& map = GetObject(in_rNode.at("portTypes"), path);
        if (map.size() > kMaxLibraryListEntries)
            Fail(path, "more than " + std::to_string(kMaxLibraryListEntries) + " entries");
        for (const auto& [port, value] : map.items()) {
            const JsonPath portPath(path, port);
            if (value.is_string()) {
                // A plain string gives no direction, which is what makes the type count for every
                // port of that name.
                io_rNode.PortType(port, value.get<std::string>());
                continue;
            }
            if (!value.is_object())
                Fail(portPath, "must be a type name, or an object of \"input\" and \"output\" type names");
            CheckKeys(value, portPath, {"input", "output"}, {});
            // An empty object passes the key check, and the loop below would then do nothing.
            // Reporting it keeps an entry without effect from going unnoticed.
            if (value.empty())
                Fail(portPath, "gives neither an \"input\" nor an \"output\" type");
            // For "Result": {"output": "Float"} the first round finds no "input" and the second
            // calls PortType with "Result", "Float" and Output. With both keys given there are two
            // calls.
            for (const auto& [key, direction] :
                 {std::pair{"input", EPortDirection::Input}, std::pair{"output", EPortDirection::Output}})
                if (value.contains(key))
                    io_rNode.PortType(port, GetString(value.at(key), Child(portPath, key)), direction);
        }
    }

    static void ReadNode(ItemBuilder& io_rCompound, const Json& in_rNode, const JsonPath& in_path) {
        GetObject(in_rNode, in_path);
        CheckKeys(in_rNode, in_path,
                  {"id", "name", "function", "functionKind", "defaults", "portTypes", "addInputs", "addOutputs"}, {});
        // The three required values create the node; the optional settings below are then added
        // through the returned builder.
        NodeBuilder node = io_rCompound.Node(GetId(in_rNode, in_path, "id"), GetText(in_rNode, in_path, "name"),
                                             GetText(in_rNode, in_path, "function"));
        if (in_rNode.contains("functionKind"))
            node.FunctionKind(ReadFunctionKind(in_rNode, in_path));
        for (auto& [port, value] : ReadMap(in_rNode, in_path, "defaults", AsJsonText))
            node.Default(std::move(port), std::move(value));
        ReadPortTypes(node, in_rNode, in_path);
        for (PortSpec& port : ReadPorts(in_rNode, in_path, "addInputs"))
            node.AddInput(std::move(port));
        for (PortSpec& port : ReadPorts(in_rNode, in_path, "addOutputs"))
            node.AddOutput(std::move(port));
    }

    // A relative include path names a folder under the base folder, when there is one.
    std::string ResolvedIncludePath(std::string in_path) const {
        // The path stays as written when there is no base, when it is empty or when it is already
        // absolute.
        if (mIncludeBase.empty() || in_path.empty() || std::filesystem::path(in_path).is_absolute())
            return in_path;
        // With the base "/lib/a", the path "./inc" becomes "/lib/a/inc". The clean-up works on the
        // text alone: the folder need not exist and symbolic links are not followed.
        return (std::filesystem::path(mIncludeBase) / in_path).lexically_normal().string();
    }

    LibraryBuilder& mBuilder;
    std::string mIncludeBase;
};

// "[json.exception.parse_error.101] parse error at ..." without the bracketed id.
std::string ParseErrorText(const char* in_pWhat) {
    std::string text = in_pWhat;
    // The search is for the bracket together with the space after it, and end + 2 skips both. A
    // text that does not start with the expected prefix is returned whole, so a change of wording
    // in the library costs no part of the message.
    const std::size_t end = text.find("] ");
    return text.rfind("[json.exception.", 0) == 0 && end != std::string::npos ? text.substr(end + 2) : text;
}

} // namespace

LibraryResult LoadItemLibraryText(std::string_view in_text, const std::string& in_includeBase) {
    // The cheapest check comes first: the size bounds the work of the nesting scan, and both run
    // before the parser builds anything.
    if (in_text.size() > kMaxLibraryFileBytes)
        return Failed("", "the library is larger than the limit of " + std::to_string(kMaxLibraryFileBytes) + " bytes");
    if (const auto place = FindTooDeepNesting(in_text))
        return Failed("", "arrays and objects nest deeper than " + std::to_string(kMaxLibraryNestingDepth) +
                              " levels at byte " + std::to_string(*place));
    // Declared outside the try block because Build() needs it after the document and the parser
    // are gone.
    LibraryBuilder builder;
    try {
        Json document;
        DuplicateKeyCheckingParser parser(document);
        // The returned flag can be ignored: the handler's methods do not report failure by
        // returning false on their own, and errors arrive as exceptions. The parser reads through
        // the handler, which fills document.
        Json::sax_parse(in_text.begin(), in_text.end(), &parser);
        LibraryReader(builder, in_includeBase).ReadLibrary(document);
    } catch (const Json::parse_error& e) {
        // This handler must stand before the one for Json::exception, the base class, which would
        // otherwise take parse errors too and lose the byte position.
        return Failed("", "invalid JSON at byte " + std::to_string(e.byte) + ": " + ParseErrorText(e.what()));
    } catch (const Json::exception& e) {
        return Failed("", "invalid library: " + ParseErrorText(e.what()));
    } catch (LoadFailure& failure) {
        // Already carries its JSON pointer and message, whether it was thrown during parsing or by
        // the reader, so it is passed on unchanged.
        return LibraryResult{nullptr, std::move(failure.mError)};
    }
    // Reached when the document has the right shape. Whether its declarations make sense together
    // is decided here, so the result can still hold an error.
    return builder.Build();
}

LibraryResult LoadItemLibraryFile(const std::string& in_path, IncludePaths in_includePaths) {
    std::error_code error;
    // With the error code given, a missing file or a failed query yields false and does not throw.
    // A folder or a device is refused as well, since the size is needed below.
    if (!std::filesystem::is_regular_file(in_path, error))
        return Failed("", "cannot open " + Quote(in_path) + ": not a readable file");
    const auto size = std::filesystem::file_size(in_path, error);
    // Tested before size is used, because a failed file_size returns the largest possible value,
    // which would be reported as a library that is too large.
    if (error)
        return Failed("", "cannot open " + Quote(in_path) + ": " + error.message());
    // The same limit as in LoadItemLibraryText, applied here before memory is set aside for the
    // text and the file is read.
    if (size > kMaxLibraryFileBytes)
        return Failed("", "the library is larger than the limit of " + std::to_string(kMaxLibraryFileBytes) + " bytes");
    // Binary mode keeps the number of bytes read equal to the file's size and the byte positions
    // in messages true to the file, where text mode could translate line ends.
    std::ifstream file(in_path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    // The read asks for exactly the size found above, so a file that has become shorter since then
    // fails here instead of leaving zero bytes at the end of the text. An empty file passes, and
    // the parser reports it.
    if (!file || !file.read(text.data(), static_cast<std::streamsize>(text.size())))
        return Failed("", "cannot read " + Quote(in_path));
    // Stays empty unless the caller asks for the library's folder, and ResolvedIncludePath then
    // leaves include paths as they are.
    std::string base;
    if (in_includePaths == IncludePaths::FromLibraryFolder) {
        // Made absolute before the folder is taken: for "lib.json" alone parent_path() would be
        // empty, and an empty base means that nothing is resolved.
        base = std::filesystem::absolute(std::filesystem::path(in_path), error).parent_path().string();
        if (error)
            return Failed("", "cannot find the folder of " + Quote(in_path) + ": " + error.message());
    }
    return LoadItemLibraryText(text, base);
}

} // namespace quill::datamodel
