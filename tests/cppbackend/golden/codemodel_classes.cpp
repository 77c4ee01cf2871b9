// Holds two generated classes, Bootstrap with empty bodies and Solve_2_, whose Evaluate assigns
// step to out on an object's first call and, once m_Bool_3 is set, l_Float_2, the local it passes
// to both global parameter calls.
class Bootstrap
{
public:
	Bootstrap()
	{
		// runs at load, 100%
	}

	void Term()
	{
	}

};

class Solve_2_
	: public quill::runtime::BaseCluster
{
public:
	Solve_2_()
	{
	}

	template <typename T0>
	void Evaluate
	(
		float const 		&speed,
		float 		&out,
		T0 const 		&step,
		quill::runtime::VersionState 		&p_quill__runtime__VersionState_0,
		bool 		p_bool_1 = false
	)
	{
		quill::runtime::VersionNumber childversion;
		float	l_Float_2{};
		quill::runtime::GetGlobalParameterData<float>( "speed \"max\"\n%1%", speed /* default value */, l_Float_2 );
		quill::runtime::SetGlobalParameterData<float>( "a\\b%%c", l_Float_2 );
		if(m_Bool_3 == false) {
			out = step;
			m_Bool_3 = true;
		} else {
			out = l_Float_2;
		}
		// TODO : Switch  [Switch "1"\012* /]
	}


private:
	bool	m_Bool_3{};
};
