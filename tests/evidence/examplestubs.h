// The test interpreter's stub solvers for the example libraries: the C++ stubs, called on job memory.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <quillruntime/runtime.h>

#include "quill/examplelibrary.h"
#include "vmrun/vmrun.h"

namespace quill::evidence {

// One argument of a job as a value of the C++ type; the sizes must agree.
template <class T>
T LoadArgument(const vmrun::JobCall& in_rCall, std::size_t in_index) {
    const std::span<std::uint8_t> lBytes = in_rCall.GetArgument(in_index);
    if (lBytes.size() != sizeof(T))
        throw std::runtime_error(in_rCall.GetName() + ": argument " + std::to_string(in_index) + " has " +
                                 std::to_string(lBytes.size()) + " bytes, the stub takes " + std::to_string(sizeof(T)));
    if constexpr (std::is_same_v<T, bool>) {
        return lBytes[0] != 0;
    } else {
        T lValue;
        std::memcpy(&lValue, lBytes.data(), sizeof(T));
        return lValue;
    }
}

// Writes back only what the stub changed: inputs may lie in read-only program memory.
template <class T>
void StoreArgument(const vmrun::JobCall& in_rCall, std::size_t in_index, const T& in_value) {
    const std::span<std::uint8_t> lBytes = in_rCall.GetArgument(in_index);
    if constexpr (std::is_same_v<T, bool>) {
        const std::uint8_t lByte = static_cast<std::uint8_t>(in_value ? 1 : 0);
        if ((lBytes[0] != 0) != static_cast<bool>(lByte))
            lBytes[0] = lByte;
    } else if (std::memcmp(lBytes.data(), &in_value, sizeof(T)) != 0) {
        std::memcpy(lBytes.data(), &in_value, sizeof(T));
    }
}

template <class... A, std::size_t... I>
void CallOnArguments(vmrun::JobCall& io_rCall, void (*in_pFunction)(A&...), std::index_sequence<I...>) {
    if (io_rCall.GetArgumentCount() != sizeof...(A))
        throw std::runtime_error(io_rCall.GetName() + ": " + std::to_string(io_rCall.GetArgumentCount()) +
                                 " arguments, the stub takes " + std::to_string(sizeof...(A)));
    std::tuple<A...> lValues{LoadArgument<A>(io_rCall, I)...};
    in_pFunction(std::get<I>(lValues)...);
    (StoreArgument(io_rCall, I, std::get<I>(lValues)), ...);
}

// The stub that runs the C++ function on the job's arguments.
template <class... A>
vmrun::Solver Stub(void (*in_pFunction)(A&...)) {
    return [in_pFunction](vmrun::JobCall& io_rCall) {
        CallOnArguments(io_rCall, in_pFunction, std::index_sequence_for<A...>());
    };
}

// The runtime's loop solver on the interpreter: arguments the initial state, the condition
// functor, the next-state functor and the result, as quill::runtime::WhileSolver of the C++
// stand-in takes them. The state is the iteration counter followed by the value, which is its
// last member and ends it (no padding after it), so the result is the state's last bytes.
inline void WhileSolverStub(vmrun::JobCall& io_rCall) {
    if (io_rCall.GetArgumentCount() != 4)
        throw std::runtime_error("the loop solver takes 4 arguments, not " + std::to_string(io_rCall.GetArgumentCount()));
    const std::span<std::uint8_t> lInitial = io_rCall.GetArgument(0);
    const std::span<std::uint8_t> lResult = io_rCall.GetArgument(3);
    if (lResult.size() > lInitial.size())
        throw std::runtime_error("the loop's result is larger than its state");
    std::vector<std::uint8_t> lState(lInitial.begin(), lInitial.end());
    for (std::size_t lIteration = 0;; ++lIteration) {
        if (lIteration == quill::runtime::kMaxLoopIterations)
            throw std::runtime_error("a loop ran past the stand-in runtime's iteration limit");
        const bool lAgain = io_rCall.CallFunctor(1, {lState}, 1)[0] != 0;
        lState = io_rCall.CallFunctor(2, {lState}, lState.size());
        if (!lAgain)
            break;
    }
    std::memcpy(lResult.data(), lState.data() + lState.size() - lResult.size(), lResult.size());
}

// Every solver of the example libraries and of the generated shapes, by job name.
inline vmrun::SolverTable ExampleSolvers() {
    vmrun::SolverTable lTable;
    lTable.Register("quill::math::AddFloat::solve(*,*)", Stub(&quill::math::AddFloat::solve));
    lTable.Register("quill::math::AddInt::solve(*,*)", Stub(&quill::math::AddInt::solve));
    lTable.Register("quill::math::LessInt::solve(*,*)", Stub(&quill::math::LessInt::solve));
    lTable.Register("quill::math::NegateFloat::solve(*,*)", Stub(&quill::math::NegateFloat::solve));
    lTable.Register("quill::math::Halve::solve(*,*)", Stub(&quill::math::Halve::solve));
    lTable.Register("quill::math::Blend::solve(*,*)", Stub(&quill::math::Blend::solve));
    lTable.Register("quill::math::SinCos::solve(*,*)", Stub(&quill::math::SinCos::solve));
    lTable.Register("quill::math::Smooth::init(*,*)", Stub(&quill::math::Smooth::init));
    lTable.Register("quill::math::Smooth::solve(*,*,*)", Stub(&quill::math::Smooth::solve));
    lTable.Register("quill::math::Smooth::term(*)", Stub(&quill::math::Smooth::term));
    lTable.Register("quill::physics::Integrate::init(*,*)", Stub(&quill::physics::Integrate::init));
    lTable.Register("quill::physics::Integrate::solve(*,*,*)", Stub(&quill::physics::Integrate::solve));
    lTable.Register("quill::physics::Integrate::term(*)", Stub(&quill::physics::Integrate::term));
    lTable.Register("getlocalparam(*)", Stub(&getlocalparam));
    lTable.Register("quill::runtime::WhileSolver(*,*,*,*)", WhileSolverStub);
    lTable.Register("gen::Step::solve(*,*)", Stub(&gen::Step::solve));
    lTable.Register("gen::Increment::solve(*,*)", Stub(&gen::Increment::solve));
    lTable.Register("gen::LessThanTen::solve(*,*)", Stub(&gen::LessThanTen::solve));
    return lTable;
}

} // namespace quill::evidence
