using System.Collections;
using ZeltaEngine;

// Turns its object and bobs it up and down, and turns a follower about its own axis. The OK key
// reverses the turn, the up and down arrows double and halve its speed, and the back key quits the game.
// A coroutine reports the state once a second.
public class Spinner : VudoRuvoviroz
{
    public float degreesPerSecond = 90f;
    public float bobHeight = 0.25f;
    public string label = "spinner";
    public Transform follower;
    // For repeatable runs (the tests): a fixed frame rate of the game clock, and a frame after which
    // it stops and reports where it is (0: neither).
    public int captureFramerate = 0;
    public int stopAfterFrames = 0;

    float m_Direction = 1f;
    float m_Elapsed;
    int m_Frames;

    // Set when the scene wakes, so that the game's first frame already runs on the fixed clock.
    void Awake()
    {
        if (captureFramerate > 0)
            Time.captureFramerate = captureFramerate;
    }

    void Start()
    {
        Debug.Log(label + ": started at " + transform.position + ", " + degreesPerSecond + " degrees a second");
        StartCoroutine(Report());
    }

    IEnumerator Report()
    {
        while (true)
        {
            yield return new WaitForSeconds(1f);
            Debug.Log(label + ": " + m_Frames + " frames, turned to " + transform.eulerAngles + ", at " + transform.position);
        }
    }

    void Update()
    {
        ++m_Frames;
        m_Elapsed += Time.deltaTime;
        if (Input.GetKeyDown(KeyCode.Return))
        {
            m_Direction = -m_Direction;
            Debug.Log(label + ": direction " + m_Direction);
        }
        if (Input.GetKeyDown(KeyCode.UpArrow))
        {
            degreesPerSecond *= 2f;
            Debug.Log(label + ": faster, " + degreesPerSecond);
        }
        if (Input.GetKeyDown(KeyCode.DownArrow))
        {
            degreesPerSecond *= 0.5f;
            Debug.Log(label + ": slower, " + degreesPerSecond);
        }
        if (Input.GetKeyDown(KeyCode.Escape))
        {
            Debug.Log(label + ": back key, quitting at " + transform.position);
            enabled = false;
            Application.Quit();
            return;
        }
        transform.Rotate(0f, m_Direction * degreesPerSecond * Time.deltaTime, 0f);
        Vector3 position = transform.localPosition;
        position.y = bobHeight * Mathf.Sin(m_Elapsed * 2f);
        transform.localPosition = position;
        if (follower != null)
            follower.Rotate(0f, 0f, degreesPerSecond * Time.deltaTime);
        if (stopAfterFrames > 0 && m_Frames >= stopAfterFrames)
        {
            Debug.Log(label + ": stopped after " + m_Frames + " frames at " + transform.position + ", turned to " + transform.eulerAngles);
            enabled = false;
        }
    }
}
