// Script behaviours the lifecycle tables run; each callback writes an entry into the native log.
using System;
using System.Collections;
using System.Runtime.CompilerServices;
using ZeltaEngine;

public static class TestLog
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void Add(string entry);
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
            StopCoroutine("Loop");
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
