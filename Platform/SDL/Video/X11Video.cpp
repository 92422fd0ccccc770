// Windowed video: an Xlib window with the visual of the chosen EGL config, drawn through EGL's X11
// platform. Its keyboard and mouse input becomes SDL events on the thread that made the window.
#include "Platform/SDL/Core/SDLError.h"
#include "Platform/SDL/Events/EventQueue.h"
#include "Platform/SDL/Video/NativeVideo.h"
#include "Platform/SDL/Video/X11KeyMap.h"

#include <EGL/eglext.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string.h>
#include <thread>

namespace
{
// StructureNotifyMask brings the MapNotify that WaitUntilMapped looks for; the other masks select
// the input that Translate handles.
constexpr long kInputMask = KeyPressMask | KeyReleaseMask | PointerMotionMask | ButtonPressMask |
                            ButtonReleaseMask | StructureNotifyMask;

// X reports negative positions when a drag leaves the window on the left or top. A plain cast
// would turn -1 into 65535; clamping gives 0.
uint16_t ClampCoordinate(int value)
{
    return static_cast<uint16_t>(std::clamp(value, 0, 65535));
}

int16_t ClampRelative(int value)
{
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

// Packs the held buttons into bits 0 to 2: buttons 1 and 3 together give 1 | 4 = 5.
uint8_t ButtonMask(unsigned int state)
{
    uint8_t mask = 0;
    if (state & Button1Mask)
        mask |= 1;
    if (state & Button2Mask)
        mask |= 2;
    if (state & Button3Mask)
        mask |= 4;
    return mask;
}

// Holds one X connection and at most one window on it. GetDisplay has to succeed before
// CreateSurface, which uses the connection without checking it. DestroySurface gives up the window
// and colormap but keeps the connection and the EGL display for the next mode.
class X11Video final : public NativeVideo
{
public:
    ZeltaSDLVideoBackend Kind() const override { return ZELTA_SDL_VIDEO_WINDOW; }

    EGLDisplay GetDisplay() override
    {
        if (m_EGLDisplay != EGL_NO_DISPLAY)
            return m_EGLDisplay;
        static std::once_flag s_ThreadsInitialised;
        // Xlib gives a connection its locks only if this ran before the connection was opened,
        // hence the place ahead of XOpenDisplay.
        std::call_once(s_ThreadsInitialised, [] { XInitThreads(); });
        // A connection left from an earlier attempt whose EGL step failed is reused instead of
        // opening a second one.
        if (m_Display == nullptr)
            m_Display = XOpenDisplay(nullptr);
        if (m_Display == nullptr)
        {
            const char* name = getenv("DISPLAY");
            SDLSetError("SDL_SetVideoMode: cannot open X display \"%s\"", name ? name : "");
            return EGL_NO_DISPLAY;
        }
        EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, m_Display, nullptr);
        if (display == EGL_NO_DISPLAY)
        {
            SDLSetError("SDL_SetVideoMode: no X11 EGL display (EGL error 0x%x)", eglGetError());
            return EGL_NO_DISPLAY;
        }
        m_EGLDisplay = InitialiseDisplay(display);
        return m_EGLDisplay;
    }

    EGLint SurfaceBit() const override { return EGL_WINDOW_BIT; }

    EGLSurface CreateSurface(EGLDisplay display, EGLConfig config, int width, int height) override
    {
        EGLint visualId = 0;
        // EGL refuses a window whose visual does not match the config, so the visual is looked up
        // from the config and the window is built around it.
        eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &visualId);
        XVisualInfo pattern;
        memset(&pattern, 0, sizeof(pattern));
        pattern.visualid = static_cast<VisualID>(visualId);
        int count = 0;
        XVisualInfo* visual = XGetVisualInfo(m_Display, VisualIDMask, &pattern, &count);
        if (visual == nullptr)
        {
            SDLSetError("SDL_SetVideoMode: the X server has no visual 0x%x for the EGL config", visualId);
            return EGL_NO_SURFACE;
        }
        const Window root = RootWindow(m_Display, visual->screen);
        // A window whose visual differs from its parent's cannot inherit the parent's colormap or
        // border. It needs its own colormap and an explicit border pixel (0 from the memset), or
        // the server answers BadMatch.
        m_Colormap = XCreateColormap(m_Display, root, visual->visual, AllocNone);
        XSetWindowAttributes attributes;
        memset(&attributes, 0, sizeof(attributes));
        attributes.colormap = m_Colormap;
        attributes.event_mask = kInputMask;
        m_Window = XCreateWindow(m_Display, root, 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, visual->depth, InputOutput, visual->visual,
                                 CWBorderPixel | CWColormap | CWEventMask, &attributes);
        XFree(visual);
        XStoreName(m_Display, m_Window, "Zelta");
        m_DeleteAtom = XInternAtom(m_Display, "WM_DELETE_WINDOW", False);
        // Asks the window manager to send a message when the user closes the window, instead of
        // cutting the X connection. Translate turns that message into SDL_QUIT.
        XSetWMProtocols(m_Display, m_Window, &m_DeleteAtom, 1);
        XMapWindow(m_Display, m_Window);
        WaitUntilMapped();
        // PumpEvents compares against this thread, so the thread that creates the surface is the
        // one that must pump.
        m_Thread = std::this_thread::get_id();
        // The first motion in a new window must not be measured from the last position in the
        // previous one.
        m_HasPointer = false;
        // The platform variant of this call takes the address of the Window for X11, not the
        // Window value itself.
        EGLSurface surface = eglCreatePlatformWindowSurface(display, config, &m_Window, nullptr);
        // The window and colormap already exist here, so failure goes through the normal teardown;
        // EGL_NO_SURFACE makes it skip the EGL step.
        if (surface == EGL_NO_SURFACE)
            DestroySurface(display, EGL_NO_SURFACE);
        return surface;
    }

    // The EGL surface goes before the window it draws to. The handles are zeroed at the end, so a
    // repeated call skips both X destroys and PumpEvents sees that there is no window.
    void DestroySurface(EGLDisplay display, EGLSurface surface) override
    {
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(display, surface);
        if (m_Window != 0)
            XDestroyWindow(m_Display, m_Window);
        if (m_Colormap != 0)
            XFreeColormap(m_Display, m_Colormap);
        XSync(m_Display, True); // drops the old window's input
        m_Window = 0;
        m_Colormap = 0;
    }

    // Xlib connections are not shared between threads here: only the thread that made the window
    // (the one that also swaps its buffers) reads its input.
    void PumpEvents() override
    {
        if (m_Display == nullptr || m_Window == 0 || std::this_thread::get_id() != m_Thread)
            return;
        while (XPending(m_Display) > 0)
        {
            XEvent event;
            XNextEvent(m_Display, &event);
            Translate(event);
        }
    }

    unsigned long WindowId() const override { return m_Window; }

private:
    // Polls every 2 ms for this window's MapNotify, for about two seconds at most; after that the
    // caller carries on as if it were mapped. The check does not block and removes only the
    // matching event, so input that arrives meanwhile stays queued for PumpEvents.
    void WaitUntilMapped()
    {
        // Without a window manager the map is immediate; with one, give it a moment but never hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        XEvent event;
        while (!XCheckTypedWindowEvent(m_Display, m_Window, MapNotify, &event))
        {
            if (std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Fills one zeroed record from an X event. A case that breaks reaches the push at the end; a
    // case that returns drops the event without queuing anything.
    void Translate(XEvent& event)
    {
        SDL_Event record;
        memset(&record, 0, sizeof(record));
        switch (event.type)
        {
        case KeyPress:
        case KeyRelease:
        {
            // Index 0 ignores Shift, so a key gives the same code on press and release even if
            // Shift changes in between; on a US layout Shift+1 is reported as 1, not as an
            // exclamation mark.
            const int key = PlatformKeyFromKeysym(XLookupKeysym(&event.xkey, 0));
            if (key == 0)
                return;
            const bool down = event.type == KeyPress;
            record.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            record.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            // X keycodes lie between 8 and 255, so the cast loses nothing.
            record.key.keysym.scancode = static_cast<uint8_t>(event.xkey.keycode);
            record.key.keysym.sym = key;
            break;
        }
        case MotionNotify:
        {
            const int x = event.xmotion.x;
            const int y = event.xmotion.y;
            record.motion.type = SDL_MOUSEMOTION;
            record.motion.state = ButtonMask(event.xmotion.state);
            record.motion.x = ClampCoordinate(x);
            record.motion.y = ClampCoordinate(y);
            // Taken from the unclamped positions, so movement outside the window still counts:
            // going from x = -5 to -12 gives -7, although both are reported as position 0. The
            // first motion has no predecessor and gives 0.
            record.motion.xrel = m_HasPointer ? ClampRelative(x - m_LastX) : 0;
            record.motion.yrel = m_HasPointer ? ClampRelative(y - m_LastY) : 0;
            m_LastX = x;
            m_LastY = y;
            m_HasPointer = true;
            break;
        }
        case ButtonPress:
        case ButtonRelease:
        {
            // X delivers vertical wheel steps as buttons 4 and 5, which pass through as button
            // events; higher numbers are dropped.
            if (event.xbutton.button < 1 || event.xbutton.button > 5)
                return;
            const bool down = event.type == ButtonPress;
            record.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            record.button.button = static_cast<uint8_t>(event.xbutton.button);
            record.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            record.button.x = ClampCoordinate(event.xbutton.x);
            record.button.y = ClampCoordinate(event.xbutton.y);
            break;
        }
        case ClientMessage:
            // The close request carries its atom in the first data word. The window is not
            // destroyed here; the quit is only reported.
            if (static_cast<Atom>(event.xclient.data.l[0]) != m_DeleteAtom)
                return;
            record.quit.type = SDL_QUIT;
            break;
        default:
            return;
        }
        if (EventQueue::Get().Push(record) != 0)
            SDLWarning("window input dropped: the event queue is full");
    }

    Display* m_Display = nullptr;
    EGLDisplay m_EGLDisplay = EGL_NO_DISPLAY;
    // Zero means no window; PumpEvents and DestroySurface test for it, and WindowId returns it as
    // is.
    Window m_Window = 0;
    Colormap m_Colormap = 0;
    Atom m_DeleteAtom = 0;
    std::thread::id m_Thread;
    // m_LastX and m_LastY mean something only while this is true.
    bool m_HasPointer = false;
    int m_LastX = 0;
    int m_LastY = 0;
};
} // namespace

NativeVideo& GetX11Video()
{
    // Built on the first call; construction touches neither X nor EGL, which wait for GetDisplay.
    static X11Video s_Video;
    return s_Video;
}
