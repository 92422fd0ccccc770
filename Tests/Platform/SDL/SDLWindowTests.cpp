/*
 * Runs the windowed backend against an X server and checks it from outside. The suite starts a
 * server if DISPLAY names none, and each test sets a mode and opens an X connection of its own.
 * Over that connection it sends synthetic input to the layer's window, or reads the pixels the
 * server holds, while SDL_PollEvent pumps the window and returns the translated events. The two
 * connections are not synchronised, so results are awaited with a deadline rather than expected at
 * once.
 */
#include "Platform/SDL/SDLEvents.h"
#include "Platform/SDL/SDLInit.h"
#include "Platform/SDL/SDLVideo.h"
#include "Platform/SDL/ZeltaSDLControl.h"
#include "Tests/Platform/SDL/SDLVideoTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

// After gtest: Xlib defines macros (None, Bool, Status) that gtest's templates use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is passed on so that Xvfb starts with the same
// environment.
extern char** environ;

namespace
{
// A private X server for the window tests when the environment has none: Xvfb picks a free display
// number itself and reports it through -displayfd.
class XServer
{
public:
    // Succeeds without starting anything when DISPLAY is already set, and Stop then has nothing to
    // undo. On failure it fills in the reason, leaves no child running and does not change
    // DISPLAY.
    bool Start(std::string* failure)
    {
        if (getenv("DISPLAY") != nullptr && getenv("DISPLAY")[0] != '\0')
            return true;
        int fds[2];
        if (pipe(fds) != 0)
        {
            *failure = "pipe failed";
            return false;
        }
        // Descriptors from pipe() stay open across exec, so the child can be told the number of
        // the write end as text.
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen", "0",
                              "1280x720x24", "-nolisten",  "tcp",      nullptr};
        if (posix_spawnp(&m_Pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        {
            close(fds[0]);
            close(fds[1]);
            m_Pid = 0;
            *failure = "Xvfb is not installed";
            return false;
        }
        // The parent must close its copy of the write end. Otherwise a server that dies early
        // would give no end of file, and the loop below would sit out its full timeout.
        close(fds[1]);
        std::string number;
        pollfd wait = {fds[0], POLLIN, 0};
        char c = 0;
        // Collects digits up to the newline: "99\n" gives "99" and DISPLAY becomes ":99". End of
        // file, a read error or ten seconds of silence also end the loop.
        while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
        {
            *failure = "Xvfb did not report a display";
            // The child may still be running although it reported nothing. m_SetDisplay is still
            // false here, so Stop leaves DISPLAY alone.
            Stop();
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        m_SetDisplay = true;
        return true;
    }

    void Stop()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            // Reaps the child so that it does not remain as a zombie. Clearing m_Pid then makes a
            // second Stop do nothing.
            waitpid(m_Pid, nullptr, 0);
            m_Pid = 0;
        }
        if (m_SetDisplay)
            unsetenv("DISPLAY");
        m_SetDisplay = false;
    }

private:
    pid_t m_Pid = 0;
    // True only when Start set DISPLAY itself, so a value that came from the environment is not
    // removed.
    bool m_SetDisplay = false;
};

// One server for the whole suite: the layer keeps its X connection for the life of the process.
class SDLWindow : public ::testing::Test
{
protected:
    // The result is kept rather than asserted, which lets SetUp skip the tests when no server can
    // be had.
    static void SetUpTestSuite() { s_Started = s_Server.Start(&s_Failure); }
    static void TearDownTestSuite() { s_Server.Stop(); }

    void SetUp() override
    {
        if (!s_Started)
            GTEST_SKIP() << s_Failure;
        SDL_Quit();
        ZeltaSDL_SetVideoBackend(ZELTA_SDL_VIDEO_WINDOW);
        // A null name means the DISPLAY variable, so this works only after the server has been
        // started.
        m_Display = XOpenDisplay(nullptr);
        ASSERT_NE(nullptr, m_Display);
        SetPlayerAttributes({32, 24, 8, 0});
        m_Surface = SDL_SetVideoMode(kWidth, kHeight, 32, SDL_OPENGLES);
        ASSERT_NE(nullptr, m_Surface) << SDL_GetError();
        m_Window = ZeltaSDL_GetX11Window();
        ASSERT_NE(0u, m_Window);
    }

    void TearDown() override
    {
        SDL_Quit();
        ZeltaSDL_SetVideoBackend(ZELTA_SDL_VIDEO_AUTO);
        // gtest runs TearDown even after SetUp skipped or failed, so the connection may never have
        // been opened.
        if (m_Display != nullptr)
            XCloseDisplay(m_Display);
    }

    // Takes the event by value, so a caller can change a few fields of its own copy and send it
    // again.
    void Send(XEvent event, long mask)
    {
        event.xany.display = m_Display;
        event.xany.window = m_Window;
        // The server passes the event to clients that selected one of the mask's bits, so the
        // layer gets it only if it listens for that kind of input. Xlib buffers requests, hence
        // the flush.
        XSendEvent(m_Display, m_Window, True, mask, &event);
        XFlush(m_Display);
    }

    void SendKey(KeySym keysym, bool press)
    {
        XEvent event;
        memset(&event, 0, sizeof(event));
        event.xkey.type = press ? KeyPress : KeyRelease;
        event.xkey.root = DefaultRootWindow(m_Display);
        // X key events carry a keycode, not a keysym, so the symbol goes through the server's
        // keyboard map and the layer has to map it back.
        event.xkey.keycode = XKeysymToKeycode(m_Display, keysym);
        event.xkey.same_screen = True;
        Send(event, press ? KeyPressMask : KeyReleaseMask);
    }

    // Polls (which pumps the window) until an event arrives or five seconds pass.
    static bool Next(SDL_Event* event)
    {
        // The steady clock keeps the timeout right even if the system time is changed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (SDL_PollEvent(event) == 1)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    // These are static because gtest makes a new fixture object for each test, while the server
    // has to last for the whole suite.
    static inline XServer s_Server;
    static inline bool s_Started = false;
    static inline std::string s_Failure;
    Display* m_Display = nullptr;
    SDL_Surface* m_Surface = nullptr;
    Window m_Window = 0;
};

TEST_F(SDLWindow, ClearSwapAndReadBackShowTheFrameInTheWindow)
{
    EXPECT_EQ(ZELTA_SDL_VIDEO_WINDOW, ZeltaSDL_GetActiveVideoBackend());
    EXPECT_NE(0, CurrentConfigAttribute(EGL_SURFACE_TYPE) & EGL_WINDOW_BIT);
    EXPECT_EQ(kWidth, SDL_GetVideoInfo()->current_w);
    EXPECT_EQ(kHeight, SDL_GetVideoInfo()->current_h);

    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(0, pixel[0]);
    EXPECT_EQ(255, pixel[1]);
    EXPECT_EQ(0, pixel[2]);

    const uint64_t swaps = ZeltaSDL_GetSwapCount();
    SDL_GLES_SwapBuffers();
    EXPECT_EQ(swaps + 1, ZeltaSDL_GetSwapCount());

    // The presented frame is in the window, as the X server holds it.
    unsigned long shown = 0;
    // The swap may reach the server later than this connection's request, so the pixel is read
    // again until it is green or five seconds have passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do
    {
        // GL counts rows from the bottom and X from the top, which makes no difference here
        // because the whole frame has one colour.
        XImage* image = XGetImage(m_Display, m_Window, kWidth / 2, kHeight / 2, 1, 1, AllPlanes, ZPixmap);
        ASSERT_NE(nullptr, image);
        // Keeps the 24 colour bits and drops whatever lies above them.
        shown = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
    } while (shown != 0x00FF00 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(0x00FF00u, shown);
}

TEST_F(SDLWindow, KeyboardStandsInForTheRemote)
{
    const struct
    {
        KeySym keysym;
        int code;
    } kKeys[] = {
        {XK_Up, SDLK_TV_UP},         {XK_Down, SDLK_TV_DOWN}, {XK_Right, SDLK_TV_RIGHT},
        {XK_Left, SDLK_TV_LEFT},     {XK_Return, SDLK_TV_OK}, {XK_Escape, SDLK_TV_RETURN},
        {XK_Home, SDLK_TV_SMARTHUB}, {XK_End, SDLK_TV_EXIT},  {XK_a, 'a'},
    };
    for (const auto& key : kKeys)
    {
        SCOPED_TRACE(XKeysymToString(key.keysym));
        SendKey(key.keysym, true);
        SendKey(key.keysym, false);
        SDL_Event event;
        ASSERT_TRUE(Next(&event));
        EXPECT_EQ(SDL_KEYDOWN, event.type);
        EXPECT_EQ(SDL_PRESSED, event.key.state);
        EXPECT_EQ(key.code, event.key.keysym.sym);
        ASSERT_TRUE(Next(&event));
        EXPECT_EQ(SDL_KEYUP, event.type);
        EXPECT_EQ(SDL_RELEASED, event.key.state);
        EXPECT_EQ(key.code, event.key.keysym.sym);
    }
    // A key with no meaning for the remote is not reported.
    SendKey(XK_F5, true);
    // Up serves as a marker. Events keep their sending order, so a reported F5 would come out
    // first and fail the check below, with no need to wait for a timeout.
    SendKey(XK_Up, true);
    SDL_Event event;
    ASSERT_TRUE(Next(&event));
    EXPECT_EQ(SDLK_TV_UP, event.key.keysym.sym);
}

TEST_F(SDLWindow, MouseBecomesMotionAndButtonEvents)
{
    XEvent motion;
    memset(&motion, 0, sizeof(motion));
    motion.xmotion.type = MotionNotify;
    motion.xmotion.x = 100;
    motion.xmotion.y = 50;
    Send(motion, PointerMotionMask);
    motion.xmotion.x = 90;
    motion.xmotion.y = 70;
    // X marks the held left button as 1 << 8 in its state; the translated event is expected to
    // carry 1 instead.
    motion.xmotion.state = Button1Mask;
    Send(motion, PointerMotionMask);
    XEvent button;
    memset(&button, 0, sizeof(button));
    button.xbutton.type = ButtonPress;
    // X numbers the buttons 1 left, 2 middle, 3 right.
    button.xbutton.button = 3;
    button.xbutton.x = 90;
    button.xbutton.y = 70;
    Send(button, ButtonPressMask);

    SDL_Event event;
    ASSERT_TRUE(Next(&event));
    EXPECT_EQ(SDL_MOUSEMOTION, event.type);
    EXPECT_EQ(100, event.motion.x);
    EXPECT_EQ(50, event.motion.y);
    EXPECT_EQ(0, event.motion.xrel); // no earlier position to be relative to
    ASSERT_TRUE(Next(&event));
    EXPECT_EQ(SDL_MOUSEMOTION, event.type);
    // Moving from (100, 50) to (90, 70) gives 90 - 100 = -10 and 70 - 50 = 20.
    EXPECT_EQ(-10, event.motion.xrel);
    EXPECT_EQ(20, event.motion.yrel);
    EXPECT_EQ(1, event.motion.state);
    ASSERT_TRUE(Next(&event));
    EXPECT_EQ(SDL_MOUSEBUTTONDOWN, event.type);
    EXPECT_EQ(SDL_BUTTON_RIGHT, event.button.button);
    EXPECT_EQ(SDL_PRESSED, event.button.state);
    EXPECT_EQ(90, event.button.x);
    EXPECT_EQ(70, event.button.y);
}
} // namespace
