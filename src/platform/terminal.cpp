// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal.h"

#include <algorithm>
#include <iostream>
#include <string>

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <iterator>
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace Terminal {

bool isInteractive(std::FILE *stream)
{
#if defined(Q_OS_WIN)
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

std::optional<QString> readLine()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

namespace {

#if !defined(Q_OS_WIN)
// The terminal's settings from before echo went off, for the signal handler below. Written
// before the handler is installed and only read by it.
termios g_savedTerminal {};

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Ctrl-C (or a kill) at the prompt: echo back on, then end as the signal would have ended the
// process. Only async-signal-safe calls here.
extern "C" void restoreEchoAndEnd(int signal)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    struct sigaction fallback { };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}
#endif

// Turns echo off while it exists, and back on however the read ends: normally, by an exception,
// or by a signal that ends the process.
class EchoOff
{
public:
    EchoOff()
    {
#if defined(Q_OS_WIN)
        m_handle = GetStdHandle(STD_INPUT_HANDLE);
        m_ok = GetConsoleMode(m_handle, &m_saved) != 0;
        if (m_ok)
            SetConsoleMode(m_handle, m_saved & ~DWORD(ENABLE_ECHO_INPUT));
#else
        m_ok = tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (m_ok) {
            g_savedTerminal = m_saved;
            struct sigaction restore { };
            restore.sa_handler = &restoreEchoAndEnd;
            sigemptyset(&restore.sa_mask);
            for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
                sigaction(kEndingSignals[i], &restore, &m_previous[i]);
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
#endif
    }
    ~EchoOff()
    {
#if defined(Q_OS_WIN)
        if (m_ok)
            SetConsoleMode(m_handle, m_saved);
#else
        if (m_ok) {
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
            for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
                sigaction(kEndingSignals[i], &m_previous[i], nullptr);
        }
#endif
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    bool m_ok = false;
#if defined(Q_OS_WIN)
    HANDLE m_handle = nullptr;
    DWORD m_saved = 0;
#else
    termios m_saved {};
    struct sigaction m_previous[std::size(kEndingSignals)] {};
#endif
};

} // namespace

std::optional<QString> readSecret(const QString &prompt)
{
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    std::optional<QString> secret;
    {
        EchoOff quiet;
        secret = readLine();
    }
    std::fputs("\n", stderr);
    return secret;
}

namespace {

bool isC1OrDel(char16_t c)
{
    return c >= 0x7f && c <= 0x9f;
}

// The embeddings, overrides and isolates of the bidirectional algorithm: a terminal that
// honours them lays out the rest of the line in another order than it was written, so that a
// site "bank" + U+202E + "elpmaxe" would read "bankexample".
bool isBidiControl(char16_t c)
{
    return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

bool isControl(char16_t c)
{
    return c < 0x20 || isC1OrDel(c) || isBidiControl(c);
}

} // namespace

QString printable(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!isControl(u))
            out += c;
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u < 0x80)
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QChar(u'0'));
        else
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QChar(u'0'));
    }
    return out;
}

QString printableJson(const QString &json)
{
    QString out;
    out.reserve(json.size());
    for (const QChar c : json) {
        const char16_t u = c.unicode();
        if (isC1OrDel(u) || isBidiControl(u))
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

} // namespace Terminal
