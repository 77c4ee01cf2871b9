// Defines one constant after another for each kind of value. Scalars, strings and enums are
// initialised directly, while aggregates call a lambda on the spot that fills a zeroed local and
// returns it, so the constant is never written after its initialisation. Inside a lambda a nested
// aggregate is completed in its own local before the line that assigns it. Constants and locals
// share one running number, so an added constant shifts all later names.
const float	k_Float_0(((float)0.1f));
const float	k_Float_1(((float)16777216.0f));
const float	k_Float_2(((float)3.4028235e+38f));
const float	k_Float_3(((float)1e-45f));
const float	k_Float_4(((float)-0.0f));
const float	k_Float_5(((float)std::numeric_limits<float>::infinity()));
const float	k_Float_6(((float)-std::numeric_limits<float>::infinity()));
const float	k_Float_7(((float)std::numeric_limits<float>::quiet_NaN()));
const double	k_Double_8(((double)0.1));
const double	k_Double_9(((double)0.3333333333333333));
const double	k_Double_10(((double)1.7976931348623157e+308));
const double	k_Double_11(((double)5e-324));
const std::int8_t	k_Int8_12(65 /* A */ );
const std::int8_t	k_Int8_13(-128);
const std::uint8_t	k_UInt8_14(255);
const std::int16_t	k_Int16_15(-32768);
const std::uint16_t	k_UInt16_16(65535);
// Written as a subtraction because 2147483648 does not fit a 32-bit int, and the minus sign is
// applied only after the literal has its type.
const std::int32_t	k_Int32_17((std::int32_t)(-2147483647 - 1));
const std::uint32_t	k_UInt32_18(4294967295U);
// Here the plain form would be worse still: 9223372036854775808 fits no signed 64-bit type.
const std::int64_t	k_Int64_19((-9223372036854775807LL - 1));
const std::uint64_t	k_UInt64_20(18446744073709551615ULL);
const bool	k_Bool_21(true);
// The explicit length is needed because the first byte is NUL; built from the literal alone, the
// string would be empty. Octal escapes end after three digits, so they cannot take in the
// characters that follow.
const std::string	k_String_22(std::string("\000\001\002\003\004\005\006\007\010\t\n\013\014\015\016\017\020\021\022\023\024\025\026\027\030\031\032\033\034\035\036\037 !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\177\200\201\202\203\204\205\206\207\210\211\212\213\214\215\216\217\220\221\222\223\224\225\226\227\230\231\232\233\234\235\236\237\240\241\242\243\244\245\246\247\250\251\252\253\254\255\256\257\260\261\262\263\264\265\266\267\270\271\272\273\274\275\276\277\300\301\302\303\304\305\306\307\310\311\312\313\314\315\316\317\320\321\322\323\324\325\326\327\330\331\332\333\334\335\336\337\340\341\342\343\344\345\346\347\350\351\352\353\354\355\356\357\360\361\362\363\364\365\366\367\370\371\372\373\374\375\376\377", 256));
// Contains no NUL byte, so the plain literal is enough.
const std::string	k_String_23("\"); evil(); //\n%%%1%*/");
const Color	k_Color_24((Color)0);
const Palette	k_Palette_25 = []() {
	Palette	l_Palette_26{};
	{
		l_Palette_26.c = (Color)-7;
		l_Palette_26.k = 90 /* Z */ ;
		l_Palette_26.name = "say \"%1%\"\n";
		Trio	l_Trio_27{};
		{
			l_Trio_27[0] = (std::int32_t)0;
			l_Trio_27[1] = (std::int32_t)0;
			l_Trio_27[2] = (std::int32_t)(-2147483647 - 1);
		}
		l_Palette_26.t = l_Trio_27;
	}
	return l_Palette_26;
}();
const Corners	k_Corners_28 = []() {
	Corners	l_Corners_29{};
	{
		Pair	l_Pair_30{};
		{
			l_Pair_30.a = (std::int32_t)0;
			Math::Vec3	l_Math_Vec3_31{};
			{
				l_Math_Vec3_31.x = ((float)0.0f);
				l_Math_Vec3_31.y = ((float)0.0f);
				l_Math_Vec3_31.z = ((float)0.0f);
			}
			l_Pair_30.b = l_Math_Vec3_31;
		}
		l_Corners_29[0] = l_Pair_30;
		Pair	l_Pair_32{};
		{
			l_Pair_32.a = (std::int32_t)0;
			Math::Vec3	l_Math_Vec3_33{};
			{
				l_Math_Vec3_33.x = ((float)0.0f);
				l_Math_Vec3_33.y = ((float)0.0f);
				l_Math_Vec3_33.z = ((float)1e-45f);
			}
			l_Pair_32.b = l_Math_Vec3_33;
		}
		l_Corners_29[1] = l_Pair_32;
	}
	return l_Corners_29;
}();
const _quill_generated_::MadeOuter	k_MadeOuter_34 = []() {
	_quill_generated_::MadeOuter	l_MadeOuter_35{};
	{
		_quill_generated_::Made	l_Made_36{};
		{
			l_Made_36.v = ((float)0.1f);
			Pair	l_Pair_37{};
			{
				l_Pair_37.a = (std::int32_t)0;
				Math::Vec3	l_Math_Vec3_38{};
				{
					l_Math_Vec3_38.x = ((float)0.0f);
					l_Math_Vec3_38.y = ((float)0.0f);
					l_Math_Vec3_38.z = ((float)0.0f);
				}
				l_Pair_37.b = l_Math_Vec3_38;
			}
			l_Made_36.p = l_Pair_37;
		}
		l_MadeOuter_35.m = l_Made_36;
		// The local is named after MadeTwice, but its type is spelled out as a std::array.
		std::array<_quill_generated_::MadeInner, 2>	l_MadeTwice_39{};
		{
			_quill_generated_::MadeInner	l_MadeInner_40{};
			{
				l_MadeInner_40.u = 0;
			}
			l_MadeTwice_39[0] = l_MadeInner_40;
			_quill_generated_::MadeInner	l_MadeInner_41{};
			{
				l_MadeInner_41.u = 18446744073709551615ULL;
			}
			l_MadeTwice_39[1] = l_MadeInner_41;
		}
		l_MadeOuter_35.ms = l_MadeTwice_39;
		l_MadeOuter_35.i = 0;
	}
	return l_MadeOuter_35;
}();
// With no members to assign, only the zeroed local and an empty block remain.
const Empty	k_Empty_42 = []() {
	Empty	l_Empty_43{};
	{
	}
	return l_Empty_43;
}();
const None	k_None_44 = []() {
	None	l_None_45{};
	{
	}
	return l_None_45;
}();
