// Creates the default value of a type, bounded in the number of value objects.
#pragma once

#include "rho4/datamodelmgr.h"
#include "rho4/refcounted.h"
#include "rho4/typeasset.h"
#include "rho4/values.h"

namespace rho4::detail {

// A new default value of `type` belonging to `manager`. DataModelEx::InvalidArgument when the
// value would have more than Database::kMaxValueObjects objects.
RHOPtr<IValue> MakeDefaultValue(const RHOPtr<ITypeAsset>& type, const RHOPtr<IDataModelMgr>& manager);

} // namespace rho4::detail
