// The lock screen: unlock with the password, or reset it with the recovery code and then note the new code.
import { useMutation } from "@tanstack/react-query";
import { Lock } from "lucide-react";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../bridge/api";
import { hasCode, type CommandErrorReply } from "../../bridge/errors";
import type { LockStatus } from "../../bridge/shapes";
import { useApplyLockStatus } from "../../app/hooks";
import { Button } from "../../components/Button";
import { CentredScreen } from "../../components/CentredScreen";
import { Field } from "../../components/Field";
import { Notice } from "../../components/Notice";
import { TextInput } from "../../components/TextInput";
import { errorText } from "../../i18n/errorText";
import { RecoveryCodeNotice } from "./RecoveryCodeNotice";
import { useCountdown, waitSecondsOf } from "./useCountdown";
import { formatCount } from "../../format/numbers";

type Mode = "password" | "recovery";

export function LockScreen({ status }: { status: LockStatus }) {
  const { t } = useTranslation();
  const applyLockStatus = useApplyLockStatus();
  const [mode, setMode] = useState<Mode>("password");
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const [newPassword, setNewPassword] = useState("");
  const [repeat, setRepeat] = useState("");
  const [newCode, setNewCode] = useState<string | null>(null);
  const [countdown, restartCountdown] = useCountdown(status.waitSeconds);
  const [errors, setErrors] = useState<Record<Mode, CommandErrorReply | null>>({ password: null, recovery: null });

  const onFailure = (which: Mode) => (error: CommandErrorReply) => {
    if (hasCode(error, "lock_wait")) {
      const seconds = waitSecondsOf(error.params);
      if (seconds !== null) restartCountdown(seconds);
      setErrors((current) => ({ ...current, [which]: null }));
      return;
    }
    setErrors((current) => ({ ...current, [which]: error }));
  };

  const unlock = useMutation<LockStatus, CommandErrorReply, string>({
    mutationFn: (typed) => api.unlockApp(typed),
    onSuccess: (reply) => applyLockStatus(reply),
    onError: (error) => {
      setPassword("");
      onFailure("password")(error);
    },
  });
  const reset = useMutation<string, CommandErrorReply, { code: string; password: string }>({
    mutationFn: (input) => api.resetAppLock(input.code, input.password),
    onSuccess: (reply) => setNewCode(reply),
    onError: onFailure("recovery"),
  });

  const waiting = countdown > 0;
  const busy = unlock.isPending || reset.isPending;
  const passwordsDiffer = repeat !== "" && repeat !== newPassword;
  const canUnlock = password !== "" && !waiting && !busy;
  const canReset = code.trim() !== "" && newPassword !== "" && repeat !== "" && newPassword === repeat && !waiting && !busy;
  const modeError = errors[mode];

  const submitPassword = (event: FormEvent) => {
    event.preventDefault();
    if (canUnlock) unlock.mutate(password);
  };
  const submitRecovery = (event: FormEvent) => {
    event.preventDefault();
    if (canReset) reset.mutate({ code, password: newPassword });
  };

  return (
    <CentredScreen className="flex max-w-md flex-col gap-5 rounded-xl border border-border bg-card p-6 shadow-sm">
      <div className="flex flex-col items-center gap-3 text-center">
        <span className="flex size-12 items-center justify-center rounded-full bg-accent text-accent-foreground">
          <Lock aria-hidden="true" className="size-6" />
        </span>
        <h1 className="text-2xl font-semibold">{t("security.lockedTitle")}</h1>
      </div>
      {newCode !== null ? (
        <RecoveryCodeNotice
          code={newCode}
          onDone={() => applyLockStatus({ enabled: true, locked: false, waitSeconds: 0 })}
        />
      ) : (
        <>
          {mode === "password" ? (
            <form className="flex flex-col gap-4" onSubmit={submitPassword}>
              <Field id="lock-password" label={t("security.password")}>
                <TextInput
                  id="lock-password"
                  type="password"
                  autoComplete="current-password"
                  autoFocus
                  value={password}
                  onChange={(event) => setPassword(event.target.value)}
                />
              </Field>
              <Button type="submit" className="min-h-11" disabled={!canUnlock}>
                {unlock.isPending ? t("security.checking") : t("security.unlock")}
              </Button>
              <Button variant="ghost" className="min-h-11" onClick={() => setMode("recovery")}>
                {t("security.forgot")}
              </Button>
            </form>
          ) : (
            <form className="flex flex-col gap-4" onSubmit={submitRecovery}>
              <p>{t("security.recoveryIntro")}</p>
              <Field id="lock-code" label={t("security.recoveryCode")}>
                <TextInput
                  id="lock-code"
                  autoComplete="off"
                  spellCheck={false}
                  autoFocus
                  className="tabular"
                  value={code}
                  onChange={(event) => setCode(event.target.value)}
                />
              </Field>
              <Field id="lock-new" label={t("security.newPassword")} hint={t("security.newPasswordHint")}>
                <TextInput
                  id="lock-new"
                  type="password"
                  autoComplete="new-password"
                  value={newPassword}
                  onChange={(event) => setNewPassword(event.target.value)}
                />
              </Field>
              <Field
                id="lock-repeat"
                label={t("security.repeatPassword")}
                error={passwordsDiffer ? t("security.passwordsDiffer") : undefined}
                reserve={[t("security.passwordsDiffer")]}
              >
                <TextInput
                  id="lock-repeat"
                  type="password"
                  autoComplete="new-password"
                  aria-invalid={passwordsDiffer || undefined}
                  value={repeat}
                  onChange={(event) => setRepeat(event.target.value)}
                />
              </Field>
              <Button type="submit" className="min-h-11" disabled={!canReset}>
                {t("security.resetAndUnlock")}
              </Button>
              <Button variant="ghost" className="min-h-11" onClick={() => setMode("password")}>
                {t("security.backToPassword")}
              </Button>
              <p className="text-sm text-muted-foreground">{t("security.noBackdoor")}</p>
            </form>
          )}
          {waiting ? (
            <Notice tone="warning" title={t("security.waitTitle")} reveal>
              {t("security.waitText", { seconds: formatCount(countdown) })}
            </Notice>
          ) : (
            modeError && (
              <Notice tone="danger" title={t("common.actionFailed")}>
                {errorText(t, modeError)}
              </Notice>
            )
          )}
        </>
      )}
    </CentredScreen>
  );
}
