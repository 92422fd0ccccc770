// The script behaviour of the player tests' first scene: each callback logs one line through the
// engine's Debug.Log, so the player's console shows their order.
using ZeltaEngine;

public class PlayerProbe : VudoRuvoviroz
{
    int frames;

    void Awake() { Debug.Log("probe: Awake"); }
    void Start() { Debug.Log("probe: Start"); }
    void Update()
    {
        frames++;
        if (frames <= 2)
            Debug.Log("probe: Update " + frames);
    }
    void OnApplicationQuit() { Debug.Log("probe: OnApplicationQuit"); }
    void OnDestroy() { Debug.Log("probe: OnDestroy"); }
}
