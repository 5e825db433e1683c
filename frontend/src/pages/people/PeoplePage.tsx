// The people page: the book's parties with what each owes or is owed, the archived ones, and the party panel.
import { useMutation, useQuery } from "@tanstack/react-query";
import { Plus, Users } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { ledgerApi, ledgerKeys } from "../../bridge/api_ledger_a";
import { ledgerApiB, type PartyView } from "../../bridge/api_ledger_b";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { Button } from "../../components/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/Card";
import { EmptyState } from "../../components/EmptyState";
import { Notice } from "../../components/Notice";
import { useToast } from "../../components/Toast";
import { MoneyText } from "../../format/MoneyText";
import { moneySign } from "../../format/money";
import { errorText } from "../../i18n/errorText";
import { ArchivedList } from "../shared/panelParts";
import { PartyPanel } from "./PartyPanel";
import { formatCount } from "../../format/numbers";

export function PeoplePage() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const parties = useQuery<PartyView[], CommandErrorReply>({
    queryKey: ledgerKeys.parties(book.id),
    queryFn: () => ledgerApi.listParties(book.id, true),
  });
  const [panel, setPanel] = useState<{ open: boolean; party: PartyView | null }>({ open: false, party: null });

  const unarchive = useMutation<unknown, CommandErrorReply, number>({
    mutationFn: (partyId) => ledgerApiB.setPartyArchived(book.id, partyId, false),
    onSuccess: async () => {
      await refresh();
      toast(t("peoplePage.unarchived"));
    },
  });

  const active = (parties.data ?? []).filter((party) => !party.archived);
  const archived = (parties.data ?? []).filter((party) => party.archived);

  return (
    <div className="flex flex-col gap-6">
      <div>
        <Button size="lg" className="min-h-11" onClick={() => setPanel({ open: true, party: null })}>
          <Plus aria-hidden="true" />
          {t("peoplePage.add")}
        </Button>
      </div>

      {parties.error && (
        <Notice
          tone="danger"
          title={t("common.loadFailed")}
          action={
            <Button className="min-h-11" onClick={() => void parties.refetch()}>
              {t("common.retry")}
            </Button>
          }
        >
          {errorText(t, parties.error)}
        </Notice>
      )}

      {parties.isLoading && <LoadingState />}
      {parties.data &&
        (active.length === 0 ? (
          <EmptyState icon={Users} title={t("peoplePage.emptyTitle")} description={t("peoplePage.emptyText")} />
        ) : (
          <Card>
            <CardHeader>
              <CardTitle id="people-title">{t("peoplePage.listTitle")}</CardTitle>
            </CardHeader>
            <CardContent>
              <ul aria-labelledby="people-title" className="flex flex-col divide-y divide-border">
                {active.map((party) => (
                  <PartyRow key={party.id} party={party} currency={book.currency} onOpen={() => setPanel({ open: true, party })} />
                ))}
              </ul>
            </CardContent>
          </Card>
        ))}

      <ArchivedList
        items={archived}
        toggleLabel={t("peoplePage.archivedToggle", { n: formatCount(archived.length) })}
        listLabel={t("peoplePage.archivedList")}
        buttonLabel={t("peoplePage.unarchive")}
        buttonName={(name) => t("peoplePage.unarchiveOf", { name })}
        busy={unarchive.isPending}
        error={unarchive.error}
        onBringBack={(partyId) => unarchive.mutate(partyId)}
      />

      <PartyPanel
        open={panel.open}
        onOpenChange={(open) => setPanel((state) => ({ ...state, open }))}
        party={panel.party}
      />
    </div>
  );
}

export function PartyRow({ party, currency, onOpen }: { party: PartyView; currency: string; onOpen: () => void }) {
  const { t } = useTranslation();
  const details = [party.company, party.phone].filter((text): text is string => Boolean(text));
  const owesUs = moneySign({ minor: party.receivable, currency }) !== "zero";
  const weOwe = moneySign({ minor: party.payable, currency }) !== "zero";
  return (
    <li className="flex flex-wrap items-center gap-4 py-3">
      <div className="flex min-w-0 flex-1 flex-col">
        <span className="text-lg font-medium">{party.name}</span>
        {details.length > 0 && <span className="text-sm text-muted-foreground">{details.join(" · ")}</span>}
      </div>
      <div className="flex flex-col items-end gap-0.5">
        {owesUs && (
          <span className="flex items-center gap-2">
            <span className="text-sm text-muted-foreground">{t("peoplePage.receivable")}</span>
            <MoneyText value={{ minor: party.receivable, currency }} className="text-income" />
          </span>
        )}
        {weOwe && (
          <span className="flex items-center gap-2">
            <span className="text-sm text-muted-foreground">{t("peoplePage.payable")}</span>
            <MoneyText value={{ minor: party.payable, currency }} className="text-expense" />
          </span>
        )}
        {!owesUs && !weOwe && <span className="text-sm text-muted-foreground">{t("peoplePage.settled")}</span>}
      </div>
      <Button variant="ghost" className="min-h-11" aria-label={t("peoplePage.openOf", { name: party.name })} onClick={onOpen}>
        {t("common.open")}
      </Button>
    </li>
  );
}
