// Managed code the invocation, exception and logging tests call.
using System;
using System.Runtime.CompilerServices;
using System.Threading;
using ZeltaEngine;

public static class Calls
{
    public static int Add(int a, int b)
    {
        return a + b;
    }

    public static double Mix(bool flag, int i, float f, double d, long l, string s)
    {
        return (flag ? 1000.0 : 0.0) + i + f + d + l + s.Length;
    }

    public static string Echo(string text)
    {
        return "<" + text + ">";
    }

    // Kept as a frame of its own: the traces the tests read name it.
    [MethodImpl(MethodImplOptions.NoInlining)]
    public static void Throw()
    {
        throw new InvalidOperationException("thrown on purpose");
    }

    public static void ThrowNested()
    {
        try
        {
            Throw();
        }
        catch (Exception inner)
        {
            throw new ZeltaException("outer failure", inner);
        }
    }

    public static void LogMessage(string text)
    {
        Debug.Log(text);
    }

    public static void LogWarningMessage(string text)
    {
        Debug.LogWarning(text);
    }

    public static void LogCaughtException()
    {
        try
        {
            Throw();
        }
        catch (Exception e)
        {
            Debug.LogException(e);
        }
    }

    public static string NameOf(ZeltaEngine.Object o)
    {
        return o.name;
    }

    // Reads the object's name from a managed thread: the engine refuses with ArgumentException.
    public static string NameFromThread(ZeltaEngine.Object o)
    {
        string result = "no exception";
        Thread thread = new Thread(() =>
        {
            try
            {
                result = o.name;
            }
            catch (ArgumentException e)
            {
                result = "ArgumentException: " + e.Message;
            }
        });
        thread.Start();
        thread.Join();
        return result;
    }

    // Runs a short managed thread that allocates, and waits for it to end.
    public static int SumOnAManagedThread(int count)
    {
        int sum = 0;
        Thread thread = new Thread(() =>
        {
            for (int i = 0; i < count; ++i)
                sum += new string('x', i % 16 + 1).Length;
        });
        thread.Start();
        thread.Join();
        return sum;
    }

    public static string NameOfDestroyed(ZeltaEngine.Object o)
    {
        try
        {
            return o.name;
        }
        catch (NullReferenceException)
        {
            return "NullReferenceException";
        }
    }

    public static bool IsAlive(ZeltaEngine.Object o)
    {
        return o;
    }
}

public class ThrowingConstructor
{
    public ThrowingConstructor()
    {
        throw new InvalidOperationException("constructor failed");
    }
}

public class QuietConstructor
{
    public int value;

    public QuietConstructor()
    {
        value = 7;
    }
}

public struct Pair
{
    public int a;
    public int b;
}

public class Payload
{
    public string tag = "payload";
}

public class DerivedPayload : Payload
{
}

// Receives messages sent by name; each method records what it received.
public class MessageTarget
{
    public static string last = "";

    void NoArgs() { last = "NoArgs"; }
    void TakesInt(int value) { last = "TakesInt " + value; }
    void TakesFloat(float value) { last = "TakesFloat " + value.ToString(System.Globalization.CultureInfo.InvariantCulture); }
    void TakesDouble(double value) { last = "TakesDouble " + value.ToString(System.Globalization.CultureInfo.InvariantCulture); }
    void TakesBool(bool value) { last = "TakesBool " + value; }
    void TakesLong(long value) { last = "TakesLong " + value; }
    void TakesString(string value) { last = "TakesString " + value; }
    void TakesObject(object value) { last = "TakesObject " + value; }
    void TakesPayload(Payload value) { last = "TakesPayload " + value.tag; }
    void TakesPair(Pair value) { last = "TakesPair " + (value.a + value.b); }
    void TwoArgs(int a, int b) { last = "TwoArgs"; }
    int Returns(int value) { last = "Returns"; return value * 2; }
    void Throws(int value) { throw new InvalidOperationException("message handler failed"); }

    public static string TakeLast()
    {
        string result = last;
        last = "";
        return result;
    }
}
