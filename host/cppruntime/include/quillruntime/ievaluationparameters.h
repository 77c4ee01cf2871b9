// Stand-in for the evaluation parameters that the host hands to an exported evaluate function.
#pragma once

#include <any>
#include <map>
#include <string>

namespace quill {
namespace compute {

// Named values passed into and out of one evaluation.
class IEvaluationParameters {
public:
    bool isSet(const char* in_pName) const { return mValues.count(in_pName) != 0; }

    // Copies the named value into the target; false when it is absent or of another type.
    template <class T>
    bool getToData(const char* in_pName, T* out_pTarget) const {
        const auto lFound = mValues.find(in_pName);
        const T* lValue = lFound == mValues.end() ? nullptr : std::any_cast<T>(&lFound->second);
        if (lValue == nullptr)
            return false;
        *out_pTarget = *lValue;
        return true;
    }

    // Stores a copy of the value under the name.
    template <class T>
    bool copyFromData(const char* in_pName, const T& in_rValue) {
        mValues[in_pName] = in_rValue;
        return true;
    }

private:
    std::map<std::string, std::any> mValues;
};

} // namespace compute
} // namespace quill
