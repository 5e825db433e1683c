// The application-lock card: turn the lock on, change its password, lock now or remove it; a new recovery code is shown once.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { useApplyLockStatus, useLockStatus } from "../../app/hooks";
import { queryKeys } from "../../app/queryClient";
import { settingsSecApi } from "../../bridge/api_settings_sec";
import type { CommandErrorReply } from "../../bridge/errors";
import type { LockStatus } from "../../bridge/shapes";
import { Button } from "../../components/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/Card";
import { Field } from "../../components/Field";
import { useFocusLater } from "../../components/focusReturn";
import { Notice } from "../../components/Notice";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { errorText } from "../../i18n/errorText";
import { RecoveryCodeNotice } from "../lock/RecoveryCodeNotice";

type Mode = "none" | "enable" | "change" | "disable";

const EMPTY = { current: "", password: "", repeat: "" };

export function AppLockCard() {
  const { t } = useTranslation();
  const toast = useToast();
  const client = useQueryClient();
  const applyLockStatus = useApplyLockStatus();
  const enabled = useLockStatus().data?.enabled ?? false;
  const [mode, setMode] = useState<Mode>("none");
  const [fields, setFields] = useState(EMPTY);
  const [code, setCode] = useState<string | null>(null);
  // Each part of the card gives way to another in place; the focus goes along into the part that comes.
  const buttonsFocus = useFocusLater();
  const formFocus = useFocusLater<HTMLFormElement>();
  const codeFocus = useFocusLater();

  const rereadLock = () => client.invalidateQueries({ queryKey: queryKeys.lockStatus });
  const finish = () => {
    setFields(EMPTY);
    setMode("none");
  };
  const showCode = (reply: string) => {
    finish();
    setCode(reply);
    codeFocus.focusLater();
    void rereadLock();
  };
  const enable = useMutation<string, CommandErrorReply, string>({
    mutationFn: (password) => settingsSecApi.enableAppLock(password),
    onSuccess: showCode,
  });
  const change = useMutation<string, CommandErrorReply, { current: string; password: string }>({
    mutationFn: (input) => settingsSecApi.changeAppLockPassword(input.current, input.password),
    onSuccess: showCode,
  });
  const disable = useMutation<null, CommandErrorReply, string>({
    mutationFn: (password) => settingsSecApi.disableAppLock(password),
    onSuccess: () => {
      finish();
      buttonsFocus.focusLater();
      void rereadLock();
      toast(t("security.lockRemoved"));
    },
  });
  const lockNow = useMutation<LockStatus, CommandErrorReply>({
    mutationFn: () => settingsSecApi.lockApp(),
    onSuccess: applyLockStatus,
  });

  const choose = (next: Mode) => {
    enable.reset();
    change.reset();
    disable.reset();
    setFields(EMPTY);
    setMode(next);
    (next === "none" ? buttonsFocus : formFocus).focusLater();
  };

  const busy = enable.isPending || change.isPending || disable.isPending;
  const mismatch = fields.repeat !== "" && fields.repeat !== fields.password;
  const newComplete = fields.password !== "" && fields.repeat === fields.password;
  const complete =
    mode === "enable"
      ? newComplete
      : mode === "change"
        ? newComplete && fields.current !== ""
        : mode === "disable" && fields.current !== "";
  const actionError = enable.error ?? change.error ?? disable.error ?? lockNow.error;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (busy || !complete) return;
    if (mode === "enable") enable.mutate(fields.password);
    else if (mode === "change") change.mutate({ current: fields.current, password: fields.password });
    else if (mode === "disable") disable.mutate(fields.current);
  };
  const set = (key: keyof typeof EMPTY) => (event: { target: { value: string } }) =>
    setFields((current) => ({ ...current, [key]: event.target.value }));

  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("security.lockTitle")}</CardTitle>
        <CardDescription>{t("security.lockDescription")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-5">
        <Notice tone="info" title={t("security.notEncryptionTitle")}>
          {t("security.notEncryptionBody")}
        </Notice>
        {code !== null ? (
          <div ref={codeFocus.ref}>
            <RecoveryCodeNotice
              code={code}
              onDone={() => {
                setCode(null);
                buttonsFocus.focusLater();
              }}
            />
          </div>
        ) : (
          <>
            <p>{enabled ? t("security.lockOn") : t("security.lockOff")}</p>
            {mode === "none" ? (
              <div ref={buttonsFocus.ref} className="flex flex-wrap gap-3">
                {enabled ? (
                  <>
                    <Button variant="outline" className="min-h-11" onClick={() => choose("change")}>
                      {t("security.changePassword")}
                    </Button>
                    <Button variant="outline" className="min-h-11" disabled={lockNow.isPending} onClick={() => lockNow.mutate()}>
                      {t("security.lockNow")}
                    </Button>
                    <Button variant="outline" className="min-h-11" onClick={() => choose("disable")}>
                      {t("security.removeLock")}
                    </Button>
                  </>
                ) : (
                  <Button className="min-h-11" onClick={() => choose("enable")}>
                    {t("security.setPassword")}
                  </Button>
                )}
              </div>
            ) : (
              <form ref={formFocus.ref} className="flex max-w-md flex-col gap-4" onSubmit={submit}>
                {(mode === "change" || mode === "disable") && (
                  <Field id="lock-card-current" label={t("security.currentPassword")}>
                    <TextInput
                      id="lock-card-current"
                      type="password"
                      autoComplete="current-password"
                      value={fields.current}
                      onChange={set("current")}
                    />
                  </Field>
                )}
                {(mode === "enable" || mode === "change") && (
                  <>
                    <Field
                      id="lock-card-new"
                      label={mode === "enable" ? t("security.password") : t("security.newPassword")}
                      hint={t("security.passwordHint")}
                    >
                      <TextInput
                        id="lock-card-new"
                        type="password"
                        autoComplete="new-password"
                        value={fields.password}
                        onChange={set("password")}
                      />
                    </Field>
                    <Field
                      id="lock-card-repeat"
                      label={t("security.repeatPassword")}
                      error={mismatch ? t("security.mismatch") : undefined} reserve={[t("security.mismatch")]}
                    >
                      <TextInput
                        id="lock-card-repeat"
                        type="password"
                        autoComplete="new-password"
                        aria-invalid={mismatch || undefined}
                        value={fields.repeat}
                        onChange={set("repeat")}
                      />
                    </Field>
                  </>
                )}
                {mode === "enable" && <p>{t("security.forgetWarning")}</p>}
                <div className="flex flex-wrap gap-3">
                  <Button type="submit" className="min-h-11" disabled={!complete} busy={busy}>
                    {mode === "enable"
                      ? t("security.turnOn")
                      : mode === "change"
                        ? t("security.changePassword")
                        : t("security.removeLock")}
                  </Button>
                  <Button variant="ghost" className="min-h-11" onClick={() => choose("none")}>
                    {t("common.cancel")}
                  </Button>
                </div>
              </form>
            )}
          </>
        )}
        {actionError && (
          <Notice tone="danger" title={t("common.actionFailed")}>
            {errorText(t, actionError)}
          </Notice>
        )}
      </CardContent>
    </Card>
  );
}
