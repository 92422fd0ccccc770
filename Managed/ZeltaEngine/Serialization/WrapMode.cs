namespace ZeltaEngine
{
    // What a curve or an animation does before its first and after its last key.
    public enum WrapMode
    {
        Once = 1,
        Loop = 2,
        PingPong = 4,
        Default = 0,
        ClampForever = 8,
        Clamp = 1,
    }
}
