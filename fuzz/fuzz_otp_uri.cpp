// SPDX-License-Identifier: GPL-3.0-or-later
// The one-time code reader, on any text a user may paste or a file may hold as an entry's code.

#include "fuzz_support.h"
#include "providers/otp/otp_setup.h"

// Parses the input as a one-time code setup, then checks what an accepted setup promises: its
// ranges, its URI and its codes. A refused text ends the run early, and so does a counter-based
// setup, which has no code for a time.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    QString error;
    const std::optional<OtpSetup> setup = OtpSetup::parse(text, &error);
    if (!setup) {
        fuzz::check(!error.isEmpty(), "a refusal says why");
        return 0;
    }
    fuzz::check(error.isEmpty(), "an accepted text leaves the message alone");
    fuzz::check(setup->keyLength() > 0, "a setup has a key");
    fuzz::check(setup->period() >= OtpSetup::kMinPeriod && setup->period() <= OtpSetup::kMaxPeriod,
        "the period is in range");
    const qint64 time = 1765000000;
    // On the boundary between two periods the full period is expected, not 0.
    const int left = setup->secondsLeft(time);
    fuzz::check(left >= 1 && left <= setup->period(), "the seconds left are within the period");
    const QString uri = setup->toUri();
    const std::optional<OtpSetup> again = OtpSetup::parse(uri);
    if (!again) {
        fuzz::check(false, "the URI written back reads again");
        return 0;
    }
    // Compared with the first URI rather than the input, which may be written differently and
    // still mean the same setup.
    fuzz::check(again->toUri() == uri, "the URI written back is a fixed point");
    // Equal codes at one counter show that the key survived the round trip.
    fuzz::check(
        again->codeAtCounter(7) == setup->codeAtCounter(7), "the URI written back gives the same codes");
    if (!setup->showsCodes()) {
        fuzz::check(setup->code(time).isEmpty(), "a counter-based setup shows no code");
        fuzz::check(uri == text.trimmed(), "a counter-based setup is kept as given");
        return 0;
    }
    const QString code = setup->code(time);
    fuzz::check(code.size() == setup->digits(), "the code has its length");
    fuzz::check(OtpSetup::grouped(code).remove(u' ') == code, "grouping only adds a blank");
    return 0;
}
