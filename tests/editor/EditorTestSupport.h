#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/UiLanguage.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <map>
#include <optional>
#include <string>

namespace juce
{
    // The framework's own plug-in message thread drives the Linux queue through this function.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace editortest
{
    /** Writes a picture for review into the build folder's snapshots/. */
    inline void writePng (const juce::Image& image, const juce::String& name)
    {
        const juce::File folder (ROSTVERK_SNAPSHOT_DIR);
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (folder.createDirectory());
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }

    /** Runs every message posted so far (asynchronous calls included). */
    inline void dispatchPendingMessages()
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    /** Runs messages as they come, timers' included, until the condition holds or the time is up. */
    inline bool dispatchMessagesUntil (const std::function<bool()>& done, int timeoutMs = 2000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }
        return true;
    }

    /** The process-wide interface language for one test, put back afterwards. */
    class ScopedInterfaceLanguage
    {
    public:
        ScopedInterfaceLanguage()
            : wasSet (sprak::uiLanguageSet), wasEnglish (sprak::uiLanguageIsEnglish())
        {
        }

        explicit ScopedInterfaceLanguage (bool english)
            : ScopedInterfaceLanguage()
        {
            sprak::uiLanguageSet = true;
            sprak::uiLanguageIsEnglish() = english;
        }

        ~ScopedInterfaceLanguage()
        {
            sprak::uiLanguageSet = wasSet;
            sprak::uiLanguageIsEnglish() = wasEnglish;
        }

    private:
        const bool wasSet, wasEnglish;
        JUCE_DECLARE_NON_COPYABLE (ScopedInterfaceLanguage)
    };

    /** Environment variables set (or, for an empty optional, removed) for one test. */
    class ScopedEnvironment
    {
    public:
        explicit ScopedEnvironment (const std::map<std::string, std::optional<std::string>>& values)
        {
            for (const auto& [name, value] : values)
            {
                const char* old = std::getenv (name.c_str());
                saved[name] = old != nullptr ? std::optional<std::string> (old) : std::nullopt;
                apply (name, value);
            }
        }

        ~ScopedEnvironment()
        {
            for (const auto& [name, value] : saved)
                apply (name, value);
        }

    private:
        static void apply (const std::string& name, const std::optional<std::string>& value)
        {
            if (value.has_value())
                setenv (name.c_str(), value->c_str(), 1);
            else
                unsetenv (name.c_str());
        }

        std::map<std::string, std::optional<std::string>> saved;
        JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
    };

    /** A fresh, empty home folder for one test, so that the shared settings file is the test's own.
        Its name carries the process ID: CTest runs tests in parallel processes. */
    class ScopedHome
    {
    public:
        ScopedHome()
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("rostverk-home-" + juce::String (getpid()), "")),
              environment ({ { "HOME", folder.getFullPathName().toStdString() } })
        {
            folder.createDirectory();
        }

        ~ScopedHome() { folder.deleteRecursively(); }

        const juce::File folder;

    private:
        ScopedEnvironment environment;
        JUCE_DECLARE_NON_COPYABLE (ScopedHome)
    };

    /** The environment of a locale: the variables that decide the interface language. */
    inline std::map<std::string, std::optional<std::string>> locale (std::optional<std::string> lang,
                                                                     std::optional<std::string> language = std::nullopt)
    {
        return { { "LC_ALL", std::nullopt }, { "LC_MESSAGES", std::nullopt }, { "LANG", lang }, { "LANGUAGE", language } };
    }

    /** An ARGB image filled with one colour, for painting into. */
    inline juce::Image imageFilledWith (int width, int height, juce::Colour fill)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (fill);
        return image;
    }

    /** A component painted with its children, over a background colour. */
    inline juce::Image paintOver (juce::Component& component, juce::Colour fill)
    {
        auto image = imageFilledWith (component.getWidth(), component.getHeight(), fill);
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
        return image;
    }

    inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
    {
        const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
        if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
            && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << ", expected "
                                             << expected.toDisplayString (true);
    }

    /** What a colour with an alpha leaves on an opaque background. */
    inline juce::Colour over (juce::Colour background, juce::Colour colour)
    {
        return background.overlaidWith (colour);
    }
}
