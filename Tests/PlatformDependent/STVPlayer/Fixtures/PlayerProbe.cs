// The script behaviour of the player tests' first scene: each callback logs one line through the
// engine's Debug.Log, so the player's console shows their order.
using System.Collections;
using ZeltaEngine;

public class PlayerProbe : VudoRuvoviroz
{
    int frames;
    // Kept, so the finished coroutine stays wrapped until the runtime stops.
    public Coroutine waiting;

    void Awake() { Debug.Log("probe: Awake"); }
    void Start()
    {
        Debug.Log("probe: Start");
        waiting = StartCoroutine(WaitOneFrame());
    }
    IEnumerator WaitOneFrame()
    {
        yield return null;
        Debug.Log("probe: coroutine done");
    }
    // Moves its transform one unit along x a frame and reports where it got to.
    void Update()
    {
        frames++;
        Vector3 p = transform.localPosition;
        transform.localPosition = new Vector3(p.x + 1, p.y, p.z);
        if (frames <= 2)
            Debug.Log("probe: Update " + frames + " x=" + transform.localPosition.x);
    }
    void OnApplicationQuit() { Debug.Log("probe: OnApplicationQuit"); }
    void OnDestroy() { Debug.Log("probe: OnDestroy"); }
}
