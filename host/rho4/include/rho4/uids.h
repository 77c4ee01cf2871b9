// Stand-in value database: ids of the built-in value types and of the runtime's types.
#pragma once

#include "rho4/dbobjectid.h"

namespace rho4 {

// Ids of the built-in value types that every Database registers.
inline constexpr DbObjectId UID_BoolType{"C2C0C422-F0BD-413C-A9E8-ECD3072E7446"};
inline constexpr DbObjectId UID_Int8Type{"F8F9B675-2BDF-40D0-B3AC-53F0FCD76369"};
inline constexpr DbObjectId UID_UInt8Type{"D1127F89-25A6-46B9-AC1D-A80D2CF403E1"};
inline constexpr DbObjectId UID_Int16Type{"E2ABE974-9728-4ED0-AFCD-84AABA6B1627"};
inline constexpr DbObjectId UID_UInt16Type{"14707258-435E-4B60-9C65-C4F524220B87"};
inline constexpr DbObjectId UID_Int32Type{"6414F34D-233E-470B-94CC-E7FD6A89C8A4"};
inline constexpr DbObjectId UID_UInt32Type{"54B2F0BB-E969-4603-BA83-9201A2192FC9"};
inline constexpr DbObjectId UID_Int64Type{"B533E6B1-3C38-4F56-950F-96F043579D52"};
inline constexpr DbObjectId UID_UInt64Type{"5526DFEB-FDCE-40C2-A98F-D9D19E87B05B"};
inline constexpr DbObjectId UID_FloatType{"AADB30B5-C190-4149-8A78-037B3185E72D"};
inline constexpr DbObjectId UID_DoubleType{"60F0ABD7-9900-463D-B64A-A67A8DCF551D"};
inline constexpr DbObjectId UID_StringType{"5CD01BF2-66DA-4B5F-B67B-ECEA9D201E25"};

// Ids of types of the language runtime. They are not built in: the host (or a test) defines
// them with these ids.
inline constexpr DbObjectId UID_QuillBlackboard{"DC4CDF01-C01A-4AF3-B3BB-39A573697885"};
inline constexpr DbObjectId UID_QuillAnimationDelta{"DD65CF41-A12E-4E7E-B2AA-82531A5EA13C"};
inline constexpr DbObjectId UID_QuillAnimationDelta2{"234B6D1E-147E-4868-9B21-874D0814DC20"};

} // namespace rho4
