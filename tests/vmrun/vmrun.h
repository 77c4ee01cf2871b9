// Test-only interpreter of compiled VM programs: loads a compiled output and runs its entry points.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// The interpreter gives evidence that a compiled VM program computes what its graph means. It is
// not the VM runtime (that belongs to the host); its model of what each instruction does is the
// one below, and every test that runs programs relies on it.
//
// Memory. The program is a set of registers per call. Each register is a window onto a region:
// a byte vector with an id that is never reused.
//   c      the program itself (from the program header's first byte to the end of the names), read
//          only: constants and code are addressed c + offset.
//   s k d  static, weakly-constant and debug memory of the instance, of the sizes the program
//          header asks for; a bound graph's call sees the windows its binding gives.
//   t      the temporaries of one call: made by the call's setstack instruction (of its size),
//          gone when the call returns. A call without setstack has no t.
//   p[n]   parameter register n: for an entry point the host's parameter buffer n, for a bound
//          graph the window its binding or the functor call gives.
// Every access is checked against the region it falls in; an unmapped register, an access past
// a region, a write into c, or a use of memory whose call has returned stops the run with an
// error. Static, weakly-constant, debug and temporary memory start filled with the fill byte
// (0xAE unless Options say otherwise; it must not be 0): so every Bool of static memory starts
// true, in particular the block-initialised flag of the root and of every bound graph's instance,
// which the generated code only ever clears. That is how INIT sections run on the first
// evaluation only and TERM sections only after one.
//
// Values the interpreter makes itself are in host order and are its own encoding, which
// programs only copy and hand back:
//   a functor (kFunctorValueSize bytes): the location of its binding table, the parameter
//     registers that receive the call's arguments, and the location of its result;
//   a reference (initref, kReferenceValueSize bytes): the location of its target, or none;
//   a dynamic array (initarray, kArrayValueSize bytes): the location of its first element and
//     the element count.
// A location is a region id and an offset; a stub solver reads one with JobCall::Resolve.
//
// Instructions.
//   setstack n      makes this call's t of n bytes.
//   return          ends the call; the run ends when the entry point returns.
//   move, move4     copy bytes (overlap allowed); move_s, move4_s copy count elements, adding the
//                   strides to source and destination after each.
//   jump            continues at its displacement from the instruction. jump if true / false
//                   reads the flag's first byte (0 is false) and continues at the target or at
//                   the else displacement. switchcase reads the expression (1, 2, 4 or 8 bytes,
//                   an unsigned number in the program's byte order): equal to the case value,
//                   it goes on with the next instruction, else it jumps.
//   setbool         writes 1 or 0.
//   job             calls the stub solver registered under the job's name (the name at the
//                   job's offset in the names section) with the arguments' memory; offset 0
//                   ("NOOP") calls nothing. With a debug address and a result port, the result
//                   argument's bytes are then copied there.
//   getdata         reads the blackboard entry of the name hash into the result (the entry must
//                   have the result's size); without an entry it copies the default value, or
//                   leaves the result alone when there is no default address. setdata stores
//                   the input's bytes under the hash and does not write its result (the
//                   blackboard is the instance's one, see Instance::SetBlackboardEntry). A
//                   nonzero blackboard operand is not modelled. With a debug address the value
//                   read or stored is copied there too.
//   bind            makes the binding table at its target: the bound values (code address,
//                   the windows of d, s and k, and parameter registers 8 + i) and the
//                   precondition entries, replacing an earlier table there. The table lives
//                   beside the memory, keyed by the target's location; for a graph bind the
//                   target's first 8 bytes get a stamp, so a table whose memory was since
//                   overwritten is found out when called. With a destination at +12 the
//                   embedded functor record is then executed as a functor instruction.
//   rebind          sets the given entries of the existing table at its target (a controller's
//                   table is made by its first rebind; stub solvers reach its bindings through
//                   JobCall::GetControllerBinding), then the embedded functor as for bind.
//   functor         writes a functor into the destination: the table at the function operand's
//                   location (none for {0, 0}), the parameter registers, the result location.
//   reinterpret_functor  copies the source functor into the destination with its parameter
//                   registers reordered: destination parameter j is source parameter mapping[j]
//                   (negative: unused); a nonzero r replaces the result location.
//   functor call    calls the functor: a functor bound to nothing does nothing. (A stub solver
//                   calls a functor the same way through JobCall::CallFunctor.) Otherwise the
//                   callee's registers are the table's windows, then each argument j goes to the
//                   parameter register of the functor's parameter j; the precondition functors
//                   of the table run first, in entry order, each given the callee's registers
//                   that its parameter bytes name; then the code at the table's code address
//                   runs (a table without one runs none). When the call has a result and the
//                   functor a result location, that many bytes are copied from the location to
//                   the result after the callee returns. Functors of controllers are not
//                   called (an error).
//   initref, initarray  write a reference or a dynamic array of the target (offset source and
//                   count for initarray); target 0 makes an empty one.
//   sync, noop      nothing (one thread).
//   move_ptr, dirty, mark, validate and unknown opcodes: errors (the compiler makes none).
// A run stops with an error after Options::mMaxSteps instructions or Options::mMaxCallDepth
// nested calls; nothing recurses in the interpreter itself.
namespace quill::vmrun {

class Instance;
struct Memory;

constexpr std::size_t kFunctorValueSize = 32;
constexpr std::size_t kReferenceValueSize = 8;
constexpr std::size_t kArrayValueSize = 12;

// A place in the interpreter's memory: a region and an offset in it. Region 0 is none.
struct Location {
    std::uint32_t mRegion = 0;
    std::uint32_t mOffset = 0;
    bool IsNull() const { return mRegion == 0; }
    auto operator<=>(const Location&) const = default;
};

// A program that Load accepted: the compiled output's text header, container and VM program.
class Program {
public:
    // Empty with the reason in out_rError when the bytes are not a well-formed VM program
    // (header, sections, entry points, checksums).
    static std::shared_ptr<const Program> Load(const void* in_pBytes, std::uint64_t in_size, std::string& out_rError);

    bool IsBigEndian() const { return mBigEndian; }
    std::uint32_t Word(std::uint32_t in_word) const; // a program header word, in host order
    const std::vector<std::uint8_t>& GetBytes() const { return mBytes; } // from the program header on

    // The NUL-terminated job name at an offset of the names section; empty when there is none.
    std::optional<std::string> JobName(std::uint32_t in_offset) const;

    // The host-order record at a program offset, checked to lie inside [in_begin, in_end) and
    // decoded once; null when it does not.
    const std::vector<std::uint8_t>* Instruction(std::uint32_t in_offset, std::uint32_t in_end) const;

private:
    std::vector<std::uint8_t> mBytes;
    bool mBigEndian = false;
    mutable std::map<std::uint32_t, std::vector<std::uint8_t>> mDecoded;
};

// One call of a stub solver: the job's arguments as the program passed them.
class JobCall {
public:
    JobCall(Instance& io_rInstance, std::string in_name, std::vector<std::span<std::uint8_t>> in_arguments,
            std::vector<Location> in_locations, std::optional<std::size_t> in_resultPort)
        : mInstance(io_rInstance), mName(std::move(in_name)), mArguments(std::move(in_arguments)),
          mLocations(std::move(in_locations)), mResultPort(in_resultPort) {}

    const std::string& GetName() const { return mName; }
    std::size_t GetArgumentCount() const { return mArguments.size(); }
    // The memory of argument i; empty for an unconnected port.
    std::span<std::uint8_t> GetArgument(std::size_t in_index) const;
    std::optional<std::size_t> GetResultPort() const { return mResultPort; }
    Instance& GetInstance() const { return mInstance; }

    // A value at an offset of argument i (host order: the tests run little-endian programs).
    template <class T>
    T Read(std::size_t in_index, std::size_t in_offset = 0) const {
        T lValue;
        std::memcpy(&lValue, Bytes(in_index, in_offset, sizeof(T)), sizeof(T));
        return lValue;
    }
    template <class T>
    void Write(std::size_t in_index, const T& in_value, std::size_t in_offset = 0) const {
        std::memcpy(Bytes(in_index, in_offset, sizeof(T)), &in_value, sizeof(T));
    }

    // The memory a reference or dynamic array value of argument i points at (in_size bytes, or
    // the array's elements of in_elementSize bytes); throws when it is none or out of bounds.
    std::span<std::uint8_t> DereferenceReference(std::size_t in_index, std::size_t in_size) const;
    std::span<std::uint8_t> DereferenceArray(std::size_t in_index, std::size_t in_elementSize) const;

    // The memory (in_size bytes) bound to binding i (parameter register 8 + i) of the controller
    // whose datum is argument in_index, by the rebinds of its controller bind; throws when there
    // is none. This is how a stub of "QuillEvaluateController_Solve(*)" reads and writes the
    // controller's inputs and outputs.
    std::span<std::uint8_t> GetControllerBinding(std::size_t in_index, std::size_t in_binding, std::size_t in_size) const;

    // Calls the functor value of argument in_functorArgument, as the functor call instruction
    // does, with the arguments (each copied into memory of its own for the call), and answers the
    // in_resultSize bytes of its result (zeros when the functor has none). The call runs to its
    // end inside the job; it counts towards Options::mMaxCallDepth as a nested run. This is how a
    // stub of the loop solver runs the loop's body.
    std::vector<std::uint8_t> CallFunctor(std::size_t in_functorArgument,
                                          const std::vector<std::vector<std::uint8_t>>& in_arguments,
                                          std::size_t in_resultSize) const;

private:
    std::uint8_t* Bytes(std::size_t in_index, std::size_t in_offset, std::size_t in_size) const;

    Instance& mInstance;
    std::string mName;
    std::vector<std::span<std::uint8_t>> mArguments;
    std::vector<Location> mLocations; // of each argument; none for an unconnected one
    std::optional<std::size_t> mResultPort;
};

// Stub solvers by job name (the solver call's signature, such as "quill::math::AddFloat::solve(*,*,*)").
// A solver that throws stops the run with its message.
using Solver = std::function<void(JobCall&)>;

class SolverTable {
public:
    void Register(const std::string& in_name, Solver in_solver) { mSolvers[in_name] = std::move(in_solver); }
    const Solver* Find(const std::string& in_name) const {
        const auto lFound = mSolvers.find(in_name);
        return lFound == mSolvers.end() ? nullptr : &lFound->second;
    }

private:
    std::map<std::string, Solver> mSolvers;
};

struct Options {
    std::uint64_t mMaxSteps = 10'000'000;
    std::uint32_t mMaxCallDepth = 1000;
    std::uint8_t mFillByte = 0xAE;
};

// How a run ended.
struct RunResult {
    bool mOk = false;
    std::string mError; // where and why it stopped, when not mOk
    std::uint64_t mSteps = 0; // instructions executed, those of stub solvers' functor calls included
    explicit operator bool() const { return mOk; }
};

// One instance of a program: its static, weakly-constant and debug memory and its blackboard,
// kept from one entry-point run to the next. Not copyable; one thread.
class Instance {
public:
    Instance(std::shared_ptr<const Program> in_program, const SolverTable& in_rSolvers, Options in_options = {});
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Run the entry point with the parameter buffers: p[n] is io_rParameters[n], written back
    // when the run ends (also when it stops with an error). A program without _INIT or _TERM runs
    // nothing for it and succeeds.
    RunResult Init(std::vector<std::vector<std::uint8_t>>& io_rParameters);
    RunResult Evaluate(std::vector<std::vector<std::uint8_t>>& io_rParameters);
    RunResult Term(std::vector<std::vector<std::uint8_t>>& io_rParameters);

    // The instance's memory, for tests to look at.
    std::span<const std::uint8_t> GetStatic() const;
    std::span<const std::uint8_t> GetWeaklyConstant() const;
    std::span<const std::uint8_t> GetDebug() const;

    // The blackboard, by entry name (hashed as the compiler hashes names) or by hash.
    void SetBlackboardEntry(const std::string& in_name, std::vector<std::uint8_t> in_bytes);
    std::optional<std::vector<std::uint8_t>> GetBlackboardEntry(const std::string& in_name) const;
    const std::map<std::uint32_t, std::vector<std::uint8_t>>& GetBlackboard() const { return mBlackboard; }

    // The memory at a location, in_size bytes; throws std::runtime_error when it is not there.
    std::span<std::uint8_t> Resolve(Location in_location, std::size_t in_size);

private:
    friend class Machine;
    friend class JobCall;
    RunResult Run(std::uint32_t in_addressWord, std::vector<std::vector<std::uint8_t>>& io_rParameters);

    std::shared_ptr<const Program> mProgram;
    const SolverTable& mSolvers;
    Options mOptions;
    std::unique_ptr<Memory> mMemory;
    std::map<std::uint32_t, std::vector<std::uint8_t>> mBlackboard;
    std::uint32_t mNestedCalls = 0; // functor calls of stub solvers under way
    std::uint64_t mRunSteps = 0;    // instructions of the current run, nested calls included
};

} // namespace quill::vmrun
