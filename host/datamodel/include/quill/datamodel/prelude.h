// Stand-in item library: the built-in functions, types and solvers every library holds.
#pragma once

namespace quill::datamodel {

// Items every library holds besides the built-in types, with their names and UID texts.

// Built-in functions (QuillType::gBuiltinFunction) that the compiler recognises by name. Their
// ambiguous ports ("AmbiguousType") take their types from the nodes that use them; nodes of
// "EvalWithLocal" and "ShareLocal" add one input per local parameter.
//   Passthrough: in "input"; out "output".
//   If: in "condition" (Bool), "then", "else"; out "result".
//   GetData: in "name" (String), "default"; out "result".
//   SetData: in "name" (String), "value", "blackboard" (Blackboard); out "result".
//   EvalWithLocal, ShareLocal: in "value"; out "output".
inline constexpr const char* kPassthroughUID = "6A0C1E52-4F1B-4C51-8E0A-3F1D2B7C9A01";
inline constexpr const char* kIfUID = "6A0C1E52-4F1B-4C51-8E0A-3F1D2B7C9A02";
inline constexpr const char* kGetDataUID = "6A0C1E52-4F1B-4C51-8E0A-3F1D2B7C9A03";
inline constexpr const char* kSetDataUID = "6A0C1E52-4F1B-4C51-8E0A-3F1D2B7C9A04";
inline constexpr const char* kEvalWithLocalUID = "6A0C1E52-4F1B-4C51-8E0A-3F1D2B7C9A05";
inline constexpr const char* kShareLocalUID = "6A0C1E52-4F1B-4C51-8E0A-3F1D2B7C9A06";

// Types: an ambiguous type for the ports above, the controller asset, the controller instance
// (a struct with the member "BindingTable" of type "ControllerBindingTable").
inline constexpr const char* kAmbiguousTypeUID = "6A0C1E52-4F1B-4C51-8E0A-3F1D2B7C9A10";
inline constexpr const char* kControllerAssetTypeUID = "48E50750-4AED-42BD-8A64-457E4BF99FC5";
inline constexpr const char* kControllerInstanceTypeUID = "8696317B-ED28-4B4B-B92A-EC990DD6493A";
inline constexpr const char* kControllerBindingTableTypeUID = "6A0C1E52-4F1B-4C51-8E0A-3F1D2B7C9A11";

// Solvers converting between a type holding "AnimationDelta" and one holding "AnimationDelta2"
// (ports "input" and "output"); left out with the animation-delta types.
//   AnimationDeltaToAnimationDelta2, AnimationDelta2ToAnimationDelta.
inline constexpr const char* kAnimationDeltaToDelta2UID = "11E8B369-6701-CF41-B3D5-D9697396A116";
inline constexpr const char* kAnimationDelta2ToDeltaUID = "801EADB3-309C-9B42-BA93-6F06028671AC";

// Solvers with no code (they copy "value" or "String" through) whose nodes show a kind text:
// slot nodes (first input "Slot", a String) and string nodes (first input "String").
//   Slot, SlotInput, SlotOutput: in "Slot", "value"; out "value".
//   String, StringConstant: in "String"; out "String".
inline constexpr const char* kSlotUID = "1AD9E436-C44E-534E-93C4-DC3D7EF30427";
inline constexpr const char* kSlotInputUID = "53434540-0B93-914B-ABDD-8AB60C4C167A";
inline constexpr const char* kSlotOutputUID = "FD8AEA9C-268F-4624-8B74-281283A8C393";
inline constexpr const char* kStringNodeUID = "A1FECAA5-ED9E-4FFB-9622-EA74F236DF5F";
inline constexpr const char* kStringConstantUID = "E2AC5080-E4BB-4C82-A2FF-D0CFF1430F0D";

} // namespace quill::datamodel
