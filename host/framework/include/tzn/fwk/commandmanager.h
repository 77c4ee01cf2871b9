// Stand-in host framework: the command manager a compile holds and never calls.
#pragma once

namespace tzn::fwk {

// Interface of the host framework's command manager (undo stack, command dispatch). The compiler
// holds one per compile and calls nothing on it.
class ICommandManager {
public:
    virtual ~ICommandManager() = default;
    virtual bool IsUndoEnabled() const = 0;
};

// The framework's command-manager base class.
class CommandManager : public ICommandManager {
public:
    explicit CommandManager(bool enableUndo) : mUndoEnabled(enableUndo) {}
    bool IsUndoEnabled() const override { return mUndoEnabled; }

private:
    bool mUndoEnabled;
};

} // namespace tzn::fwk
