// The period-lock card of the security tab: shows up to which day the book is frozen and sets, moves or removes that day.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { historyUiApi, type PeriodLock } from "../../bridge/api_history_ui";
import type { CommandErrorReply } from "../../bridge/errors";
import { Button } from "../../components/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/Card";
import { ConfirmDialog } from "../../components/Dialog";
import { Field } from "../../components/Field";
import { useFocusLater } from "../../components/focusReturn";
import { Notice } from "../../components/Notice";
import { useToast } from "../../components/Toast";
import { DateInput } from "../../format/DateInput";
import { formatDate } from "../../format/dates";
import { dayToSave, fixedDay, type DayChoice } from "../../format/today";
import { errorText } from "../../i18n/errorText";
import { formatCount } from "../../format/numbers";

export function PeriodLockCard() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const toast = useToast();
  const client = useQueryClient();
  const refresh = useRefreshData();
  const [formOpen, setFormOpen] = useState(false);
  const [date, setDate] = useState<DayChoice>(fixedDay(""));
  const dateMissing = !date.followsToday && date.date === "";
  const [confirmOpen, setConfirmOpen] = useState(false);
  // The buttons give way to the form in place, and back: the focus goes along.
  const buttonsFocus = useFocusLater();
  const formFocus = useFocusLater<HTMLFormElement>();
  const key = ["period-lock", book.id] as const;
  const lock = useQuery({ queryKey: key, queryFn: () => historyUiApi.getPeriodLock(book.id) });
  const save = useMutation<PeriodLock, CommandErrorReply, string | null>({
    mutationFn: (lockDate) => historyUiApi.setPeriodLock(book.id, lockDate),
    onSuccess: (reply) => {
      client.setQueryData(key, reply);
      setFormOpen(false);
      buttonsFocus.focusLater();
      void refresh();
      toast(reply.lockDate === null ? t("security.periodRemoved") : t("security.periodSaved"));
    },
  });
  const current = lock.data;

  const openForm = () => {
    save.reset();
    setDate(fixedDay(current?.lockDate ?? ""));
    setFormOpen(true);
    formFocus.focusLater();
  };
  const closeForm = () => {
    setFormOpen(false);
    buttonsFocus.focusLater();
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (dateMissing || save.isPending) return;
    save.mutate(dayToSave(date));
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("security.periodTitle")}</CardTitle>
        <CardDescription>{t("security.periodDescription")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {lock.isError ? (
          <Notice tone="danger" title={t("common.loadFailed")}>
            {errorText(t, lock.error)}
          </Notice>
        ) : null}
        {lock.isLoading ? <LoadingState /> : null}
        {current ? (
          <p>
            {current.lockDate === null
              ? t("security.periodOff")
              : t("security.periodOn", { date: formatDate(current.lockDate), entries: formatCount(current.lockedEntries) })}
          </p>
        ) : null}
        {current && !formOpen ? (
          <div ref={buttonsFocus.ref} className="flex flex-wrap gap-3">
            <Button variant="outline" className="min-h-11" onClick={openForm}>
              {current.lockDate === null ? t("security.periodSet") : t("security.periodChange")}
            </Button>
            {current.lockDate !== null ? (
              <Button variant="outline" className="min-h-11" onClick={() => setConfirmOpen(true)}>
                {t("security.periodRemove")}
              </Button>
            ) : null}
          </div>
        ) : null}
        {formOpen ? (
          <form ref={formFocus.ref} className="flex flex-col gap-4" onSubmit={submit}>
            <Field id="period-lock-date" label={t("security.periodDate")} hint={t("security.periodHint")}>
              <DateInput
                id="period-lock-date"
                value={date}
                onChange={setDate}
                todayLabel={t("common.today")}
                yesterdayLabel={t("common.yesterday")}
              />
            </Field>
            <div className="flex flex-wrap gap-3">
              <Button type="submit" className="min-h-11" disabled={dateMissing} busy={save.isPending}>
                {t("security.periodLockAction")}
              </Button>
              <Button variant="outline" className="min-h-11" onClick={closeForm}>
                {t("common.cancel")}
              </Button>
            </div>
          </form>
        ) : null}
        {save.isError ? (
          <Notice tone="danger" title={t("common.actionFailed")}>
            {errorText(t, save.error)}
          </Notice>
        ) : null}
        <ConfirmDialog
          open={confirmOpen}
          onOpenChange={setConfirmOpen}
          title={t("security.periodRemoveTitle")}
          description={t("security.periodRemoveBody")}
          confirmLabel={t("security.periodRemove")}
          cancelLabel={t("common.cancel")}
          onConfirm={() => save.mutate(null)}
        />
      </CardContent>
    </Card>
  );
}
