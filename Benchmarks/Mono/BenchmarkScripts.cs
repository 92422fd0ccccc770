// Scripts the behaviour benchmarks run: an Update that does almost nothing, so the figures measure
// the cost of reaching it.
using ZeltaEngine;

public class Spinner : VudoRuvoviroz
{
    public int m_Count;

    public void Update()
    {
        ++m_Count;
    }
}

public static class SpinnerLoop
{
    // The floor: managed code calling every Update directly.
    public static void UpdateAll(Spinner[] spinners)
    {
        for (int i = 0; i < spinners.Length; ++i)
            spinners[i].Update();
    }
}
