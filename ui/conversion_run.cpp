#include "conversion_run.h"

#include <memory>

#include "conversion_worker.h"
#include "progress_window.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"

ConvertResult RunConversion(TForm& window, const ConversionWork& work)
{
    TMessageLoop loop;
    ConversionWorker worker(work, [&loop] { loop.Finish(); });
    window.BeginWait(worker.CancelFlag());

    // Shown once the work has taken a while, then kept up to date.
    std::unique_ptr<ProgressWindow> progressWindow;
    TTimer ticker;
    ticker.SetInterval(100);
    ticker.OnTimer = [&](TObject*) { progressWindow->ShowRead(worker.BytesRead(), worker.TotalBytes()); };
    TTimer delay;
    delay.SetInterval(kProgressDelayMs);
    delay.OnTimer = [&](TObject*) {
        delay.SetEnabled(false);
        progressWindow = std::make_unique<ProgressWindow>(window, worker.CancelFlag());
        progressWindow->ShowRead(worker.BytesRead(), worker.TotalBytes());
        ticker.SetEnabled(true);
    };
    delay.SetEnabled(true);

    // Also ended by the application quitting: the work stops then.
    loop.Run();
    worker.Wait();
    delay.SetEnabled(false);
    ticker.SetEnabled(false);
    progressWindow.reset();
    window.EndWait();
    return worker.Result();
}
