// The user types and solvers of the libraries of examples/format (the fuzz targets' seed corpus),
// as a user's header declares them: the example library's, and those only the samples have.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "../../../examples/include/physics/quill/examplelibrary.h"

// A dynamic array takes the value of a static array of its element.
struct Weights : std::vector<float> {
    template <std::size_t N>
    Weights& operator=(const std::array<float, N>& in_values) {
        assign(in_values.begin(), in_values.end());
        return *this;
    }
};
struct WeightedSum {
    Weights values;
    float scale;
};

namespace quill::math {
struct Sum {
    static void solve(WeightedSum& in_rInput, float& out_rTotal) {
        out_rTotal = 0.0f;
        for (const float lValue : in_rInput.values)
            out_rTotal += lValue;
        out_rTotal *= in_rInput.scale;
    }
};
} // namespace quill::math
