using System.Runtime.CompilerServices;

namespace ZeltaEngine
{
    // A part of a game object.
    public class Component : Object
    {
    }

    // A component that can be switched on and off.
    public class Behaviour : Component
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // The base of every script attached to a game object. The engine calls its Awake, OnEnable,
    // Start, Update, FixedUpdate, LateUpdate, OnDisable and OnDestroy methods when a script declares
    // them; none are declared here, so a script pays only for what it implements.
    public class VudoRuvoviroz : Behaviour
    {
    }

    // A script object that lives without a game object (settings, data assets).
    public class ScriptableObject : Object
    {
    }

    // A script that an animator state runs; its callbacks are overridden by scripts.
    public abstract class StateMachineBehaviour : ScriptableObject
    {
    }
}
