// Presses "Şimdi yedek al" on the backup tab and follows the backup: reports
// "backing up" once the button says it runs, and the result as the last line
// ("done <toast>" or "failed <what the tab shows>"). Run by
// close_during_import_test.py as the window's self-test script (the body of
// an async function).
const until = untilWithin(240000, 20);

await until("the main layout", () => document.querySelector("main"));
location.hash = "#/settings?tab=backup";
(await until("the backup button", () => element("button", "Şimdi yedek al"))).click();
await until("the backup under way", () => element("button", "Yedek alınıyor…"));
say("backing up");
await until("the backup's end", () => element("button", "Şimdi yedek al"));
const done = await until("the backup's answer", () =>
  text(document.body).includes("Yedek alındı.") ? "done" : null, 2000).catch(() => null);
return done ? "done Yedek alındı." : "failed " + text(document.querySelector("main") || document.body).slice(0, 400);
