// Stand-in item library: UID texts of the built-in types every library holds.
#pragma once

namespace quill::datamodel {

// UID texts of the types every item library holds without being written. The numbers and String
// use the value database's built-in ids (rho4/uids.h), so their values are its built-in values.
inline constexpr const char* kBoolTypeUID = "C2C0C422-F0BD-413C-A9E8-ECD3072E7446";
inline constexpr const char* kInt8TypeUID = "F8F9B675-2BDF-40D0-B3AC-53F0FCD76369";
inline constexpr const char* kUInt8TypeUID = "D1127F89-25A6-46B9-AC1D-A80D2CF403E1";
inline constexpr const char* kInt16TypeUID = "E2ABE974-9728-4ED0-AFCD-84AABA6B1627";
inline constexpr const char* kUInt16TypeUID = "14707258-435E-4B60-9C65-C4F524220B87";
inline constexpr const char* kInt32TypeUID = "6414F34D-233E-470B-94CC-E7FD6A89C8A4";
inline constexpr const char* kUInt32TypeUID = "54B2F0BB-E969-4603-BA83-9201A2192FC9";
inline constexpr const char* kInt64TypeUID = "B533E6B1-3C38-4F56-950F-96F043579D52";
inline constexpr const char* kUInt64TypeUID = "5526DFEB-FDCE-40C2-A98F-D9D19E87B05B";
inline constexpr const char* kFloatTypeUID = "AADB30B5-C190-4149-8A78-037B3185E72D";
inline constexpr const char* kDoubleTypeUID = "60F0ABD7-9900-463D-B64A-A67A8DCF551D";
inline constexpr const char* kStringTypeUID = "5CD01BF2-66DA-4B5F-B67B-ECEA9D201E25";
// The type of the execution flow that functions return by default ("DefaultExecute").
inline constexpr const char* kDefaultExecuteTypeUID = "BF853155-64D6-4D83-99FC-2AF37488FCF7";
// The runtime's blackboard ("Blackboard") and animation-delta types ("AnimationDelta",
// "AnimationDelta2").
inline constexpr const char* kBlackboardTypeUID = "DC4CDF01-C01A-4AF3-B3BB-39A573697885";
inline constexpr const char* kAnimationDeltaTypeUID = "DD65CF41-A12E-4E7E-B2AA-82531A5EA13C";
inline constexpr const char* kAnimationDelta2TypeUID = "234B6D1E-147E-4868-9B21-874D0814DC20";

} // namespace quill::datamodel
