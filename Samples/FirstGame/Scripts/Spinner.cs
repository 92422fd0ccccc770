using System.Collections;
using ZeltaEngine;

// Turns its object and bobs it up and down; the OK key reverses the turn, the arrow keys change its
// speed, and the game quits on the back key or after `quitAfterSeconds`.
public class Spinner : VudoRuvoviroz
{
    public float degreesPerSecond = 90f;
    public float bobHeight = 0.25f;
    public float quitAfterSeconds = 10f;
    public string label = "spinner";
    public Transform follower;

    float m_Direction = 1f;
    float m_Elapsed;

    void Start()
    {
        Debug.Log(label + ": started at " + transform.position);
        StartCoroutine(Report());
    }

    IEnumerator Report()
    {
        while (true)
        {
            yield return new WaitForSeconds(1f);
            Debug.Log(label + ": " + m_Elapsed.ToString("F1") + " s, rotation " + transform.rotation.eulerAngles);
        }
    }

    void Update()
    {
        m_Elapsed += Time.deltaTime;
        if (Input.GetKeyDown(KeyCode.Return))
        {
            m_Direction = -m_Direction;
            Debug.Log(label + ": direction " + m_Direction);
        }
        if (Input.GetKeyDown(KeyCode.UpArrow))
            degreesPerSecond *= 2f;
        if (Input.GetKeyDown(KeyCode.DownArrow))
            degreesPerSecond *= 0.5f;
        transform.Rotate(0f, m_Direction * degreesPerSecond * Time.deltaTime, 0f);
        Vector3 position = transform.localPosition;
        position.y = bobHeight * Mathf.Sin(m_Elapsed * 2f);
        transform.localPosition = position;
        if (follower != null)
            follower.Rotate(0f, 0f, degreesPerSecond * Time.deltaTime);
        if (Input.GetKeyDown(KeyCode.Escape) || m_Elapsed > quitAfterSeconds)
        {
            Debug.Log(label + ": quitting at " + transform.position);
            Application.Quit();
        }
    }
}
