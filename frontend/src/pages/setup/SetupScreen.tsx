// The first-run screen: choose what the program is for and name the first book, or start with a demo book.
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../bridge/api";
import { useWorkspaceMutation } from "../../app/hooks";
import { useTakesOverFocus } from "../../app/screenFocus";
import { ProductMark } from "../../app/Sidebar";
import { Button } from "../../components/Button";
import { BookSetupForm } from "./BookSetupForm";

export function SetupScreen() {
  const { t } = useTranslation();
  const complete = useWorkspaceMutation((input: { profile: string; name: string }) =>
    api.completeSetup(input.profile, input.name),
  );
  const demo = useWorkspaceMutation((profile: string) => api.createDemo(profile));
  const pending = complete.isPending || demo.isPending;
  const mainRef = useRef<HTMLElement>(null);
  useTakesOverFocus(mainRef);

  useEffect(() => {
    document.title = `${t("setup.title")}${t("app.titleSeparator")}${t("app.name")}`;
  }, [t]);

  return (
    <main ref={mainRef} tabIndex={-1} className="h-screen overflow-y-auto bg-background focus:outline-none">
      <div className="mx-auto flex w-full max-w-5xl flex-col gap-8 px-6 py-10">
        <header className="flex flex-col gap-4">
          <ProductMark className="size-12" />
          <h1 className="text-3xl font-semibold">{t("setup.title")}</h1>
          <p className="text-lg text-muted-foreground">{t("setup.intro")}</p>
        </header>
        <BookSetupForm
          submitLabel={t("setup.start")}
          pending={pending}
          error={complete.error ?? demo.error ?? null}
          onSubmit={(profile, name) => complete.mutate({ profile, name })}
          secondary={(profile) => (
            <Button variant="ghost" className="min-h-11" disabled={pending} onClick={() => demo.mutate(profile ?? "personal")}>
              {t("setup.tryDemo")}
            </Button>
          )}
        />
        <p className="text-sm text-muted-foreground">{t("setup.footnote")}</p>
      </div>
    </main>
  );
}
