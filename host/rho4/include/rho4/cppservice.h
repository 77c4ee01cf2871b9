// Stand-in value database: the C++ layouts of a data model's types on a platform.
#pragma once

#include <cstdint>
#include <vector>

#include "rho4/consoleinfos.h"
#include "rho4/refcounted.h"
#include "rho4/typeasset.h"

namespace rho4 {

class IDataModelMgr;

// The C++ layout of the types of a data model on a platform. The layout of a type is its
// platform override when the type has one for the platform's code, otherwise computed by C
// rules: numbers their natural size and alignment, bool 1, enum 4, string a pointer, dynamic
// array 12 bytes at alignment 4 on every platform (the item library's dynamic array pointer); a class places its members in
// order, each at its alignment, and rounds the total up to its largest member alignment (an empty
// class is 0 bytes, alignment 1); a static array is count times the element size, at the element
// alignment. DataModelEx::LayoutOverflow when a size or offset does not fit 64 bits;
// DataModelEx::InvalidArgument for a pointer size other than 4 or 8.
class ICppService : public RefCounted {
public:
    // The service of the manager's data model; a null manager prints the null-pointer report
    // and throws ExBase::NullPtr.
    static RHOPtr<ICppService> GetCppService(IDataModelMgr* manager);

    virtual RHOPtr<IDataModelMgr> GetDataModelMgr() const = 0;
    virtual TypeLayout GetTypeLayout(const ITypeAsset& type, const consoleInfosType& platform) const = 0;
    // Byte offset of each attribute of a class type, in attribute order (computed from the
    // members' layouts also when the class itself has an override). DataModelEx::InvalidValueType
    // for a type that is not a class.
    virtual std::vector<std::uint64_t> GetAttributeOffsets(const ITypeAsset& classType,
                                                           const consoleInfosType& platform) const = 0;
};

} // namespace rho4
