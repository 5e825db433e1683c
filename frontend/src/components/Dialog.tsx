// Centred modal dialogs, the confirmation dialog, and the side panel that slides in from the right. Every one of
// them gives the focus back to the control that opened it when it closes (focusReturn). A centred dialog holds its
// top edge once the user acts in it (heldTop) and scrolls inside itself when it grows past the window's edge.
import * as DialogPrimitive from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import { createContext, useCallback, useContext, type ComponentProps, type HTMLAttributes, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "./Button";
import { cn } from "./cn";
import { focusReturnMark, useFocusReturn, type FocusReturn } from "./focusReturn";
import { useHeldTop } from "./heldTop";

const FocusReturnContext = createContext<FocusReturn | null>(null);

export function Dialog({ open = false, ...props }: ComponentProps<typeof DialogPrimitive.Root>) {
  const focusReturn = useFocusReturn(open);
  return (
    <FocusReturnContext.Provider value={focusReturn}>
      <DialogPrimitive.Root data-slot="dialog" open={open} {...props} />
    </FocusReturnContext.Provider>
  );
}

/** Calls the screen's own close-focus handler first; unless it took over, the focus goes back to the opener. */
function closeFocus(focusReturn: FocusReturn | null, own: ((event: Event) => void) | undefined) {
  return (event: Event) => {
    own?.(event);
    if (!event.defaultPrevented) focusReturn?.onCloseAutoFocus(event);
  };
}

export interface DialogContentProps extends ComponentProps<typeof DialogPrimitive.Content> {
  /** When given, a close button (an X named by this label) stands in the top right corner. */
  closeLabel?: string;
}

export function DialogContent({
  className,
  children,
  closeLabel,
  onCloseAutoFocus,
  onPointerDownCapture,
  onKeyDownCapture,
  style,
  ...props
}: DialogContentProps) {
  const focusReturn = useContext(FocusReturnContext);
  const held = useHeldTop();
  const contentRef = focusReturn?.contentRef;
  const heldRef = held.ref;
  const ref = useCallback(
    (element: HTMLDivElement | null) => {
      contentRef?.(element);
      heldRef(element);
    },
    [contentRef, heldRef],
  );
  return (
    <DialogPrimitive.Portal data-slot="dialog-portal">
      <DialogPrimitive.Overlay data-slot="dialog-overlay" className="fixed inset-0 z-50 bg-black/50" />
      <DialogPrimitive.Content
        data-slot="dialog-content"
        ref={ref}
        {...focusReturnMark}
        className={cn(
          "fixed left-1/2 z-50 flex max-h-[calc(100vh-2rem)] w-full max-w-[calc(100%-2rem)] -translate-x-1/2 flex-col gap-4 overflow-y-auto",
          held.top === null && "top-1/2 -translate-y-1/2",
          "rounded-xl border border-border bg-popover p-6 text-popover-foreground shadow-lg sm:max-w-lg",
          closeLabel && "[&>[data-slot=dialog-header]]:pr-10",
          className,
        )}
        style={held.top === null ? style : { ...style, top: held.top, maxHeight: `calc(100vh - ${held.top}px - 1rem)` }}
        onCloseAutoFocus={closeFocus(focusReturn, onCloseAutoFocus)}
        onPointerDownCapture={(event) => {
          held.hold();
          onPointerDownCapture?.(event);
        }}
        onKeyDownCapture={(event) => {
          held.hold();
          onKeyDownCapture?.(event);
        }}
        {...props}
      >
        {children}
        {/* After the content, so that opening focuses the form's first field rather than the close button. */}
        {closeLabel && (
          <DialogPrimitive.Close asChild>
            <Button data-slot="dialog-close" variant="ghost" size="icon" aria-label={closeLabel} className="absolute top-4 right-4">
              <X aria-hidden="true" />
            </Button>
          </DialogPrimitive.Close>
        )}
      </DialogPrimitive.Content>
    </DialogPrimitive.Portal>
  );
}

export function DialogHeader({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return <div data-slot="dialog-header" className={cn("flex flex-col gap-2", className)} {...props} />;
}

export function DialogFooter({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return (
    <div
      data-slot="dialog-footer"
      className={cn("flex flex-col-reverse gap-2 sm:flex-row sm:justify-end", className)}
      {...props}
    />
  );
}

export function DialogTitle({ className, ...props }: ComponentProps<typeof DialogPrimitive.Title>) {
  return <DialogPrimitive.Title data-slot="dialog-title" className={cn("text-lg font-semibold", className)} {...props} />;
}

export function DialogDescription({ className, ...props }: ComponentProps<typeof DialogPrimitive.Description>) {
  return (
    <DialogPrimitive.Description
      data-slot="dialog-description"
      className={cn("text-muted-foreground", className)}
      {...props}
    />
  );
}

export const DialogClose = (props: ComponentProps<typeof DialogPrimitive.Close>) => (
  <DialogPrimitive.Close data-slot="dialog-close" {...props} />
);

export interface ConfirmDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description: ReactNode;
  confirmLabel: string;
  cancelLabel: string;
  destructive?: boolean;
  onConfirm: () => void;
}

export function ConfirmDialog({
  open,
  onOpenChange,
  title,
  description,
  confirmLabel,
  cancelLabel,
  destructive,
  onConfirm,
}: ConfirmDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{description}</DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button variant="outline" className="min-h-11" onClick={() => onOpenChange(false)}>
            {cancelLabel}
          </Button>
          <Button
            variant={destructive ? "destructive" : "default"}
            className="min-h-11"
            onClick={() => {
              onConfirm();
              onOpenChange(false);
            }}
          >
            {confirmLabel}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export interface SidePanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  closeLabel?: string;
  children: ReactNode;
}

export function SidePanel({ open, onOpenChange, title, description, closeLabel, children }: SidePanelProps) {
  const { t } = useTranslation();
  const focusReturn = useFocusReturn(open);
  return (
    <DialogPrimitive.Root open={open} onOpenChange={onOpenChange}>
      <DialogPrimitive.Portal>
        <DialogPrimitive.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <DialogPrimitive.Content
          ref={focusReturn.contentRef}
          {...focusReturnMark}
          onCloseAutoFocus={focusReturn.onCloseAutoFocus}
          className="fixed inset-y-0 right-0 z-50 flex h-full w-full max-w-md flex-col border-l border-border bg-card text-card-foreground shadow-xl"
          {...(description ? {} : { "aria-describedby": undefined })}
        >
          <div className="flex items-start gap-3 border-b border-border p-5">
            <div className="flex min-w-0 flex-1 flex-col gap-1">
              <DialogPrimitive.Title className="text-xl font-semibold">{title}</DialogPrimitive.Title>
              {description && (
                <DialogPrimitive.Description className="text-muted-foreground">{description}</DialogPrimitive.Description>
              )}
            </div>
            <DialogPrimitive.Close asChild>
              <Button variant="ghost" size="icon" aria-label={closeLabel ?? t("common.close")}>
                <X aria-hidden="true" />
              </Button>
            </DialogPrimitive.Close>
          </div>
          <div className="flex-1 overflow-y-auto p-5">{children}</div>
        </DialogPrimitive.Content>
      </DialogPrimitive.Portal>
    </DialogPrimitive.Root>
  );
}
