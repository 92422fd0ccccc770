// Script behaviours the lifecycle tables run; each callback writes an entry into the native log.
using System;
using System.Collections;
using System.Runtime.CompilerServices;
using ZeltaEngine;

public static class TestLog
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void Add(string entry);

    // The native coroutines still linked to the behaviour.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int ActiveCoroutines(VudoRuvoviroz behaviour);
}

public class LifecycleLogger : VudoRuvoviroz
{
    void Awake() { TestLog.Add("Awake"); }
    void OnEnable() { TestLog.Add("OnEnable"); }
    void Start() { TestLog.Add("Start"); }
    void FixedUpdate() { TestLog.Add("FixedUpdate"); }
    void Update() { TestLog.Add("Update"); }
    void LateUpdate() { TestLog.Add("LateUpdate"); }
    void OnDisable() { TestLog.Add("OnDisable"); }
    void OnDestroy() { TestLog.Add("OnDestroy"); }
}

public class AwakeThrows : VudoRuvoviroz
{
    void Awake() { TestLog.Add("Awake"); throw new InvalidOperationException("awake failed"); }
    void OnEnable() { TestLog.Add("OnEnable"); }
    void Start() { TestLog.Add("Start"); }
    void Update() { TestLog.Add("Update"); }
    void OnDestroy() { TestLog.Add("OnDestroy"); }
}

public class StartYieldsNull : VudoRuvoviroz
{
    IEnumerator Start()
    {
        TestLog.Add("Start1");
        yield return null;
        TestLog.Add("Start2");
    }

    void Update() { TestLog.Add("Update"); }
}

public class WaitsForSeconds : VudoRuvoviroz
{
    IEnumerator Start()
    {
        TestLog.Add("before");
        yield return new WaitForSeconds(1.0f);
        TestLog.Add("after");
    }
}

public class WaitsForNaN : VudoRuvoviroz
{
    IEnumerator Start()
    {
        TestLog.Add("before");
        yield return new WaitForSeconds(float.NaN);
        TestLog.Add("after");
    }
}

public class FixedAndEndOfFrame : VudoRuvoviroz
{
    IEnumerator Start()
    {
        TestLog.Add("start");
        yield return new WaitForFixedUpdate();
        TestLog.Add("fixed");
        yield return new WaitForEndOfFrame();
        TestLog.Add("endOfFrame");
    }

    void FixedUpdate() { TestLog.Add("FixedUpdate"); }
    void LateUpdate() { TestLog.Add("LateUpdate"); }
}

public class NestedAndWaiters : VudoRuvoviroz
{
    void Start()
    {
        Coroutine inner = StartCoroutine(Inner());
        StartCoroutine(WaitOn(inner, "A"));
        StartCoroutine(WaitOn(inner, "B"));
        StartCoroutine(Outer());
    }

    IEnumerator Inner()
    {
        TestLog.Add("inner1");
        yield return null;
        TestLog.Add("inner2");
    }

    IEnumerator WaitOn(Coroutine other, string name)
    {
        TestLog.Add("wait" + name);
        yield return other;
        TestLog.Add("woke" + name);
    }

    IEnumerator Outer()
    {
        TestLog.Add("outer1");
        yield return Nested();
        TestLog.Add("outer2");
    }

    IEnumerator Nested()
    {
        TestLog.Add("nested1");
        yield return null;
        TestLog.Add("nested2");
    }
}

public class StopsCoroutines : VudoRuvoviroz
{
    int m_Frame;

    void Start()
    {
        StartCoroutine("Loop", "L");
        StartCoroutine("Loop", "K");
        StartCoroutine(Loop("M"));
    }

    IEnumerator Loop(string name)
    {
        while (true)
        {
            TestLog.Add(name);
            yield return null;
        }
    }

    void Update()
    {
        ++m_Frame;
        if (m_Frame == 2)
        {
            StopCoroutine("Loop");
            TestLog.Add("active " + TestLog.ActiveCoroutines(this));
        }
        if (m_Frame == 3)
            StopAllCoroutines();
    }
}

public class Invoker : VudoRuvoviroz
{
    void Start()
    {
        Invoke("Once", 0.25f);
        InvokeRepeating("Tick", 0.0f, 0.2f);
        try
        {
            InvokeRepeating("Tick", 0.0f, 0.00001f);
        }
        catch (Exception e)
        {
            TestLog.Add(e.GetType().Name + ": " + e.Message);
        }
        TestLog.Add("invoking " + IsInvoking("Tick") + " " + IsInvoking("Missing"));
    }

    void Once() { TestLog.Add("Once"); }

    void Tick()
    {
        TestLog.Add("Tick");
        if (!IsInvoking("Once"))
        {
            CancelInvoke("Tick");
            TestLog.Add("cancelled " + IsInvoking());
        }
    }
}

public class MessageReceiver : VudoRuvoviroz
{
    void NoArgs() { TestLog.Add("NoArgs"); }
    void OneInt(int value) { TestLog.Add("OneInt " + value); }
    void OneFloat(float value) { TestLog.Add("OneFloat " + value); }
    void OneString(string value) { TestLog.Add("OneString " + value); }
    void Two(int a, int b) { TestLog.Add("Two"); }
    IEnumerator Routine() { TestLog.Add("Routine1"); yield return null; TestLog.Add("Routine2"); }
}

[DefaultExecutionOrder(-5)]
public class EarlyOrder : VudoRuvoviroz
{
    void Update() { TestLog.Add("Early " + name); }
}

[DefaultExecutionOrder(5)]
public class LateOrder : VudoRuvoviroz
{
    void Update() { TestLog.Add("Late " + name); }
}

public class PlainOrder : VudoRuvoviroz
{
    void Update() { TestLog.Add("Plain " + name); }
}

[DisallowMultipleComponent]
public class OnlyOne : VudoRuvoviroz
{
}

public class DerivedOnlyOne : OnlyOne
{
}

public class NotABehaviour : ScriptableObject
{
}

public class DropsItsCoroutine : VudoRuvoviroz
{
    void Start()
    {
        StartCoroutine(Wait());
        // The wrapper is garbage now; its finalizer must not free the waiting coroutine.
        GC.Collect();
        GC.WaitForPendingFinalizers();
        TestLog.Add("collected");
    }

    IEnumerator Wait()
    {
        yield return new WaitForSeconds(0.5f);
        TestLog.Add("resumed");
    }
}

// Drives the managed API from a script's point of view; every step logs what it saw.
public class ApiMover : VudoRuvoviroz
{
    void Ping(int value) { TestLog.Add("Ping " + value + " on " + name); }
}

public static class ApiUser
{
    public static void Run()
    {
        GameObject root = new GameObject("Root");
        GameObject child = new GameObject("Child");
        child.transform.SetParent(root.transform, false);
        TestLog.Add("parent " + child.transform.parent.gameObject.name + " children " + root.transform.childCount);
        root.transform.position = new Vector3(1, 2, 3);
        child.transform.localPosition = new Vector3(0, 1, 0);
        TestLog.Add("child at " + child.transform.position);
        root.transform.rotation = Quaternion.Euler(0, 90, 0);
        child.transform.Translate(new Vector3(0, 0, 1));
        Vector3 p = child.transform.position;
        TestLog.Add("translated " + Mathf.RoundToInt(p.x) + "," + Mathf.RoundToInt(p.y) + "," + Mathf.RoundToInt(p.z));
        root.transform.localScale = new Vector3(2, 2, 2);
        TestLog.Add("scale " + root.transform.localScale);

        ApiMover mover = child.AddComponent<ApiMover>();
        TestLog.Add("added " + (mover != null) + " found " + (child.GetComponent<ApiMover>() == mover) +
                    " transform " + (child.GetComponent<Transform>() == child.transform));
        root.BroadcastMessage("Ping", 7);
        child.SendMessageUpwards("Ping", 8);
        child.SetActive(false);
        TestLog.Add("active " + child.activeSelf + " " + root.activeInHierarchy);
        root.SendMessage("Ping", 9);
        ZeltaEngine.Object.DestroyImmediate(root);
        TestLog.Add("destroyed " + (root == null) + " " + (child == null) + " " + (mover == null));
    }
}

public class UpdateThrows : VudoRuvoviroz
{
    int m_Frame;

    void Update()
    {
        ++m_Frame;
        TestLog.Add("Update " + m_Frame);
        if (m_Frame == 1)
            throw new InvalidOperationException("update failed");
    }
}

public class StartupMethods
{
    static void First() { TestLog.Add("First"); }
    public static void Second() { TestLog.Add("Second"); }
    public void NotStatic() { TestLog.Add("NotStatic"); }
}

public class EngineMessageReceiver : VudoRuvoviroz
{
    void OnBecameVisible() { TestLog.Add("OnBecameVisible"); }
    void OnWillRenderObject() { TestLog.Add("OnWillRenderObject"); }
    void OnApplicationPause(bool paused) { TestLog.Add("OnApplicationPause " + paused); }
    void OnJointBreak(float force) { TestLog.Add("OnJointBreak " + force); }
}

public class SettingsAsset : ScriptableObject
{
    void Awake() { TestLog.Add("Awake"); }
    void OnEnable() { TestLog.Add("OnEnable"); }
    void OnDisable() { TestLog.Add("OnDisable"); }
    void OnDestroy() { TestLog.Add("OnDestroy"); }
}

public static class ScriptableObjectUser
{
    public static void Run()
    {
        SettingsAsset asset = ScriptableObject.CreateInstance<SettingsAsset>();
        TestLog.Add("created " + (asset != null));
        ZeltaEngine.Object.DestroyImmediate(asset);
        TestLog.Add("destroyed " + (asset == null));
        TestLog.Add("refused " + (ScriptableObject.CreateInstance(typeof(LifecycleLogger)) == null));
    }
}

public class Spawner : VudoRuvoviroz
{
    int m_Frame;

    void Update()
    {
        ++m_Frame;
        TestLog.Add("Spawner " + m_Frame);
        if (m_Frame == 1)
        {
            gameObject.AddComponent<PlainOrder>();
            ZeltaEngine.Object.DestroyImmediate(GetComponent<Victim>());
        }
    }
}

public class Victim : VudoRuvoviroz
{
    void Update() { TestLog.Add("Victim"); }
}

public class TouchesEngineInConstructor : VudoRuvoviroz
{
    string m_Name;

    public TouchesEngineInConstructor()
    {
        m_Name = name;
    }

    void Awake() { TestLog.Add("Awake " + (m_Name != null) + " " + name); }
}

public class StopsByHandle : VudoRuvoviroz
{
    Coroutine m_Handle;
    IEnumerator m_Enumerator;
    int m_Frame;

    void Start()
    {
        m_Handle = StartCoroutine(Loop("A"));
        m_Enumerator = Loop("B");
        StartCoroutine(m_Enumerator);
        StartCoroutine(Loop("C"));
    }

    IEnumerator Loop(string name)
    {
        while (true)
        {
            TestLog.Add(name);
            yield return null;
        }
    }

    void Update()
    {
        ++m_Frame;
        if (m_Frame == 2)
        {
            StopCoroutine(m_Handle);
            StopCoroutine(m_Enumerator);
        }
    }
}

public class Animated : VudoRuvoviroz
{
    void OnDidApplyAnimationProperties() { TestLog.Add("OnDidApplyAnimationProperties"); }
}

public static class InputUser
{
    public static void Quit()
    {
        Application.Quit();
    }

    public static string Read()
    {
        return Input.GetKey(KeyCode.UpArrow) + " " + Input.GetKeyDown(KeyCode.UpArrow) + " " + Input.GetKey("up") +
            " " + Input.GetKey(KeyCode.Space) + " " + Input.anyKey + " " + Input.GetAxis("Nothing") + " " +
            Input.GetButton("Nothing");
    }
}

// Builds managed state in its constructor, as field initializers do.
public class BuiltOffTheMainThread : VudoRuvoviroz
{
    System.Collections.Generic.List<string> m_Items = new System.Collections.Generic.List<string> { "a", "b" };

    void Awake() { TestLog.Add("Awake " + m_Items.Count); }
}

[RequireComponent(typeof(Transform), typeof(Victim))]
public class NeedsOthers : VudoRuvoviroz
{
    void Awake() { TestLog.Add("Awake with " + (GetComponent<Victim>() != null) + " " + (GetComponent<Transform>() != null)); }
}
