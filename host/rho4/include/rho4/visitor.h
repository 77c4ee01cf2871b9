// Stand-in value database: the value visitor and its per-visit context.
#pragma once

#include <cstdint>

namespace rho4 {

class IValue;
class IAttrVal;
class IClassVal;
class IStaticArrayVal;
class IArrayVal;
class IEnumVal;
class IStringVal;
template <class T>
class INumericVal;

// Context of one visit, handed unchanged to every visit method. Callers derive their own
// context from it.
class VisitControl {
public:
    virtual ~VisitControl() = default;
};

// Visitor of values: IValue::Accept calls the one method of the value's kind and returns its
// answer. Every method answers false unless overridden. A visit does not descend by itself: a
// visitor that wants the members of a class or the elements of an array walks them, and may use
// VisitAttrVal and DoVisitArrayElement as its per-member and per-element steps.
class IPathElementConstVisitor {
public:
    virtual ~IPathElementConstVisitor() = default;

    // Per-member step of a class visit.
    virtual bool VisitAttrVal(const IAttrVal&, VisitControl&) { return false; }
    // Per-element step of an array visit (static or dynamic): `element` is element `index` of
    // `array`.
    virtual bool DoVisitArrayElement(const IValue& /*array*/, std::uint64_t /*index*/,
                                     const IValue& /*element*/, VisitControl&) {
        return false;
    }

    virtual bool VisitClassVal(const IClassVal&, VisitControl&) { return false; }
    virtual bool VisitStaticArrayVal(const IStaticArrayVal&, VisitControl&) { return false; }
    virtual bool VisitEnumVal(const IEnumVal&, VisitControl&) { return false; }
    virtual bool VisitStringVal(const IStringVal&, VisitControl&) { return false; }
    virtual bool VisitArrayVal(const IArrayVal&, VisitControl&) { return false; }

    virtual bool VisitNumericVal(const INumericVal<std::uint64_t>&, VisitControl&) { return false; }
    virtual bool VisitNumericVal(const INumericVal<std::int64_t>&, VisitControl&) { return false; }
    virtual bool VisitNumericVal(const INumericVal<std::uint32_t>&, VisitControl&) { return false; }
    virtual bool VisitNumericVal(const INumericVal<std::int32_t>&, VisitControl&) { return false; }
    virtual bool VisitNumericVal(const INumericVal<std::uint16_t>&, VisitControl&) { return false; }
    virtual bool VisitNumericVal(const INumericVal<std::int16_t>&, VisitControl&) { return false; }
    virtual bool VisitNumericVal(const INumericVal<std::uint8_t>&, VisitControl&) { return false; }
    virtual bool VisitNumericVal(const INumericVal<std::int8_t>&, VisitControl&) { return false; }
    virtual bool VisitNumericVal(const INumericVal<double>&, VisitControl&) { return false; }
    virtual bool VisitNumericVal(const INumericVal<float>&, VisitControl&) { return false; }
    virtual bool VisitNumericVal(const INumericVal<bool>&, VisitControl&) { return false; }
};

} // namespace rho4
