// The accounts page: where the book's money sits, archived accounts, recent transfers and transfers between books.
import { useMutation, useQuery } from "@tanstack/react-query";
import { ArrowLeftRight, ArrowRight, BookCopy, Plus } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { ledgerApi, ledgerKeys } from "../../bridge/api_ledger_a";
import { ledgerApiB, ledgerKeysB, type AccountView, type InterbookTransferView, type TransferView } from "../../bridge/api_ledger_b";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook, useRefreshData, useWorkspace } from "../../app/hooks";
import { Button } from "../../components/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/Card";
import { cn } from "../../components/cn";
import { Notice } from "../../components/Notice";
import { useToast } from "../../components/Toast";
import { useCancelWithUndo } from "../../components/useCancelWithUndo";
import { formatDate } from "../../format/dates";
import { MoneyText } from "../../format/MoneyText";
import { formatMoney } from "../../format/money";
import { errorText } from "../../i18n/errorText";
import { ArchivedList, ErrorLine } from "../shared/panelParts";
import { InterbookPanel, interbookTargets } from "../transfers/InterbookPanel";
import { TransferPanel, type TransferPreset } from "../transfers/TransferPanel";
import { AccountPanel } from "./AccountPanel";
import { CardPanel } from "./CardPanel";
import { accountDisplayKind, balanceIsWarning, DISPLAY_ICONS, displayKindLabelKey, isCard } from "./accountDisplay";
import { formatCount } from "../../format/numbers";

interface AccountPanelState {
  open: boolean;
  accountId: number | null;
}

interface TransferPanelState {
  open: boolean;
  entryId: number | null;
  preset: TransferPreset | null;
}

export function AccountsPage() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const { data: workspace } = useWorkspace();
  const refresh = useRefreshData();
  const toast = useToast();

  const accounts = useQuery<AccountView[], CommandErrorReply>({
    queryKey: ledgerKeys.accounts(book.id, true),
    queryFn: () => ledgerApi.listAccounts(book.id, true),
  });
  const transfers = useQuery<TransferView[], CommandErrorReply>({
    queryKey: ledgerKeysB.transfers(book.id),
    queryFn: () => ledgerApiB.listTransfers(book.id),
  });
  const interbook = useQuery<InterbookTransferView[], CommandErrorReply>({
    queryKey: ledgerKeysB.interbook(book.id),
    queryFn: () => ledgerApiB.listInterbookTransfers(book.id),
  });

  const [accountPanel, setAccountPanel] = useState<AccountPanelState>({ open: false, accountId: null });
  const [transferPanel, setTransferPanel] = useState<TransferPanelState>({ open: false, entryId: null, preset: null });
  const [interbookOpen, setInterbookOpen] = useState(false);
  const [cardPanel, setCardPanel] = useState<AccountPanelState>({ open: false, accountId: null });

  const unarchive = useMutation<unknown, CommandErrorReply, number>({
    mutationFn: (accountId) => ledgerApiB.setAccountArchived(book.id, accountId, false),
    onSuccess: async () => {
      await refresh();
      toast(t("accountsPage.unarchived"));
    },
  });
  const cancelInterbook = useCancelWithUndo({
    cancelled: t("accountsPage.interbookCancelled"),
    restored: t("accountsPage.interbookRestored"),
  });

  const active = (accounts.data ?? []).filter((account) => !account.archived);
  const archived = (accounts.data ?? []).filter((account) => account.archived);
  const targets = interbookTargets(workspace, book);
  const loadError = accounts.error ?? transfers.error ?? interbook.error;

  const openAccount = (accountId: number | null) => setAccountPanel({ open: true, accountId });
  const openTransfer = (entryId: number | null, preset: TransferPreset | null = null) =>
    setTransferPanel({ open: true, entryId, preset });

  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-wrap gap-3">
        <Button size="lg" className="min-h-11" onClick={() => openAccount(null)}>
          <Plus aria-hidden="true" />
          {t("accountsPage.add")}
        </Button>
        {active.length > 1 && (
          <Button size="lg" variant="outline" className="min-h-11" onClick={() => openTransfer(null)}>
            <ArrowLeftRight aria-hidden="true" />
            {t("accountsPage.transfer")}
          </Button>
        )}
        {targets.length > 0 && (
          <Button size="lg" variant="outline" className="min-h-11" onClick={() => setInterbookOpen(true)}>
            <BookCopy aria-hidden="true" />
            {t("accountsPage.interbook")}
          </Button>
        )}
      </div>

      {loadError && (
        <Notice
          tone="danger"
          title={t("common.loadFailed")}
          action={
            <Button
              className="min-h-11"
              onClick={() => {
                void accounts.refetch();
                void transfers.refetch();
                void interbook.refetch();
              }}
            >
              {t("common.retry")}
            </Button>
          }
        >
          {errorText(t, loadError)}
        </Notice>
      )}

      {accounts.isLoading && <LoadingState />}
      {accounts.data && (
        <Card>
          <CardHeader>
            <CardTitle id="accounts-title">{t("accountsPage.listTitle")}</CardTitle>
          </CardHeader>
          <CardContent>
            <ul aria-labelledby="accounts-title" className="flex flex-col divide-y divide-border">
              {active.map((account) => (
                <AccountRow
                  key={account.id}
                  account={account}
                  bookCurrency={book.currency}
                  onEdit={() => openAccount(account.id)}
                  onStatement={() => setCardPanel({ open: true, accountId: account.id })}
                />
              ))}
            </ul>
          </CardContent>
        </Card>
      )}

      <ArchivedList
        items={archived}
        toggleLabel={t("accountsPage.archivedToggle", { n: formatCount(archived.length) })}
        listLabel={t("accountsPage.archivedList")}
        text={t("accountsPage.archivedText")}
        buttonLabel={t("accountsPage.unarchive")}
        busy={unarchive.isPending}
        error={unarchive.error}
        onBringBack={(accountId) => unarchive.mutate(accountId)}
      />

      {transfers.data && transfers.data.length > 0 && (
        <Card>
          <CardHeader>
            <CardTitle id="transfers-title">{t("accountsPage.transfersTitle")}</CardTitle>
          </CardHeader>
          <CardContent>
            <ul aria-labelledby="transfers-title" className="flex flex-col divide-y divide-border">
              {transfers.data.map((transfer) => (
                <TransferRow key={transfer.id} transfer={transfer} onEdit={() => openTransfer(transfer.id)} />
              ))}
            </ul>
          </CardContent>
        </Card>
      )}

      {interbook.data && interbook.data.length > 0 && (
        <Card>
          <CardHeader>
            <CardTitle id="interbook-title">{t("accountsPage.interbookTitle")}</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-3">
            <ul aria-labelledby="interbook-title" className="flex flex-col divide-y divide-border">
              {interbook.data.map((row) => (
                <InterbookRow
                  key={row.id}
                  row={row}
                  currency={book.currency}
                  cancelling={cancelInterbook.isPending}
                  onCancel={() => cancelInterbook.mutate(row.id)}
                />
              ))}
            </ul>
            <ErrorLine error={cancelInterbook.error} />
          </CardContent>
        </Card>
      )}

      <AccountPanel
        open={accountPanel.open}
        onOpenChange={(open) => setAccountPanel((state) => ({ ...state, open }))}
        accountId={accountPanel.accountId}
      />
      <TransferPanel
        open={transferPanel.open}
        onOpenChange={(open) => setTransferPanel((state) => ({ ...state, open }))}
        entryId={transferPanel.entryId}
        preset={transferPanel.preset}
      />
      <InterbookPanel open={interbookOpen} onOpenChange={setInterbookOpen} />
      <CardPanel
        open={cardPanel.open}
        onOpenChange={(open) => setCardPanel((state) => ({ ...state, open }))}
        accountId={cardPanel.accountId}
        onPay={(accountId, amountText) => {
          setCardPanel((state) => ({ ...state, open: false }));
          openTransfer(null, { toId: accountId, amountText });
        }}
        onEdit={(accountId) => {
          setCardPanel((state) => ({ ...state, open: false }));
          openAccount(accountId);
        }}
      />
    </div>
  );
}

function AccountRow({
  account,
  bookCurrency,
  onEdit,
  onStatement,
}: {
  account: AccountView;
  bookCurrency: string;
  onEdit: () => void;
  onStatement: () => void;
}) {
  const { t } = useTranslation();
  const kind = accountDisplayKind(account, bookCurrency);
  const Icon = DISPLAY_ICONS[kind];
  const details = [t(displayKindLabelKey(kind))];
  if (account.available !== null) {
    details.push(t("accountsPage.available", { amount: formatMoney({ minor: account.available, currency: account.currency }) }));
  }
  const warning = balanceIsWarning(account);
  return (
    <li className="flex flex-wrap items-center gap-4 py-3" data-display-kind={kind}>
      <span className="flex size-10 shrink-0 items-center justify-center rounded-full bg-muted text-muted-foreground">
        <Icon aria-hidden="true" className="size-5" />
      </span>
      <div className="flex min-w-0 flex-1 flex-col">
        <span className="text-lg font-medium">{account.name}</span>
        <span className="text-sm text-muted-foreground">{details.join(" · ")}</span>
      </div>
      <div className="flex flex-col items-end">
        {isCard(account) && <span className="text-xs text-muted-foreground">{t("accountsPage.debt")}</span>}
        <MoneyText
          value={{ minor: account.balance, currency: account.currency }}
          className={cn("text-lg", warning && "text-expense")}
        />
      </div>
      {isCard(account) && (
        <Button variant="outline" className="min-h-11" aria-label={t("accountsPage.statementOf", { name: account.name })} onClick={onStatement}>
          {t("accountsPage.statement")}
        </Button>
      )}
      <Button variant="ghost" className="min-h-11" aria-label={t("accountsPage.editOf", { name: account.name })} onClick={onEdit}>
        {t("common.edit")}
      </Button>
    </li>
  );
}

function TransferRow({ transfer, onEdit }: { transfer: TransferView; onEdit: () => void }) {
  const { t } = useTranslation();
  const details: string[] = [];
  if (transfer.kind === "CARD_PAYMENT") details.push(t("accountsPage.cardPayment"));
  if (transfer.rateText) details.push(t("accountsPage.rate", { rate: transfer.rateText }));
  if (transfer.feeText !== "") details.push(t("accountsPage.fee", { amount: transfer.feeText }));
  if (transfer.description) details.push(transfer.description);
  return (
    <li className="flex flex-wrap items-center gap-4 py-3">
      <span className="tabular w-24 shrink-0 text-muted-foreground">{formatDate(transfer.date)}</span>
      <div className="flex min-w-0 flex-1 flex-col">
        <span className="flex flex-wrap items-center gap-1.5 font-medium">
          {transfer.fromName}
          <span className="sr-only"> {t("accountsPage.fromAccount")} </span>
          <ArrowRight aria-hidden="true" className="size-4 text-muted-foreground" />
          {transfer.toName}
        </span>
        {details.length > 0 && <span className="text-sm text-muted-foreground">{details.join(" · ")}</span>}
      </div>
      <div className="flex flex-col items-end">
        <MoneyText value={{ minor: transfer.amount, currency: transfer.currency }} />
        {transfer.receivedCurrency !== transfer.currency && (
          <span className="tabular text-sm text-muted-foreground">
            {formatMoney({ minor: transfer.received, currency: transfer.receivedCurrency })}
          </span>
        )}
      </div>
      <Button
        variant="ghost"
        className="min-h-11"
        aria-label={t("accountsPage.editTransferOf", { from: transfer.fromName, to: transfer.toName })}
        onClick={onEdit}
      >
        {t("common.edit")}
      </Button>
    </li>
  );
}

function InterbookRow({
  row,
  currency,
  cancelling,
  onCancel,
}: {
  row: InterbookTransferView;
  currency: string;
  cancelling: boolean;
  onCancel: () => void;
}) {
  const { t } = useTranslation();
  const names = { account: row.account, book: row.otherBook, other: row.otherAccount };
  const date = formatDate(row.date);
  return (
    <li className="flex flex-wrap items-center gap-4 py-3">
      <span className="tabular w-24 shrink-0 text-muted-foreground">{date}</span>
      <div className="flex min-w-0 flex-1 flex-col">
        <span className="font-medium">{t(row.outgoing ? "accountsPage.interbookOut" : "accountsPage.interbookIn", names)}</span>
        {row.description && <span className="text-sm text-muted-foreground">{row.description}</span>}
      </div>
      <MoneyText value={{ minor: row.amount, currency }} />
      <Button
        variant="ghost"
        className="min-h-11"
        aria-label={t("accountsPage.cancelOf", { date })}
        disabled={cancelling}
        onClick={onCancel}
      >
        {t("accountsPage.cancel")}
      </Button>
    </li>
  );
}
