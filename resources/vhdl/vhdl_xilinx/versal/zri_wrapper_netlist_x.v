// <InstanceName>_wrapper: the debug IP <InstanceName> for a Versal part in the
// netlist flow: the stand-in core <InstanceName>_core_dummy (the insertion
// puts the synthesised core in its place) and the transceiver link
// <InstanceName>_gt_wrapper. Generated from versal/zri_wrapper_netlist_x.v.
`timescale 1ns / 1ps

module <InstanceName>_wrapper #(
   parameter g_CHANNELS        = <LinkWidth>,
   parameter g_TXDIFFCTRL_BITS = <c_TXDIFFCTRL_WIDTH>,
   parameter g_RXDATA_BITS     = <GtRxDataWidth>,
   parameter g_TXDATA_BITS     = <GtDataWidth>
) (
   // Versal GTY only>
   input  wire [g_CHANNELS*g_TXDIFFCTRL_BITS-1:0] gt_txdiffctrl_in,
   input  wire                                    gt_txdiffctrl_ovrd,
   // Versal GTY only>
   input  wire                                    gt_RefClk_p,
   input  wire                                    gt_RefClk_n,
   output wire                                    gt_RefClkBufOut,
   output wire                                    gt_RefClkODiv2Out,
   output wire [g_CHANNELS-1:0]                   gt_TX_p,
   output wire [g_CHANNELS-1:0]                   gt_TX_n,
   input  wire                                    gt_RX_p,
   input  wire                                    gt_RX_n
);

   wire                                    gt_reset, gt_reset_rx, gt_reset_tx;
   wire [3:0]                              gt_rate_sel;
   wire [g_CHANNELS*g_TXDATA_BITS-1:0]     gt_txdata;
   wire [g_CHANNELS*g_TXDIFFCTRL_BITS-1:0] gt_txdiffctrl;
   wire [2*g_CHANNELS-1:0]                 gt_rxpd;
   wire [g_CHANNELS-1:0]                   gt_rxpolarity;
   wire                                    gt_refclk, gt_initclk;
   wire                                    gt_refclko;  // the buffered clock is taken from gtrefclkbuf_out
   wire                                    gt_txusrclk, gt_txresetdone;
   wire                                    gt_rxusrclk, gt_rxresetdone;
   wire [g_RXDATA_BITS-1:0]                gt_rxdata;

   <InstanceName>_core_dummy #(
      .g_CHANNELS(g_CHANNELS),
      .g_TXDIFFCTRL_BITS(g_TXDIFFCTRL_BITS),
      .g_RXDATA_BITS(g_RXDATA_BITS),
      .g_TXDATA_BITS(g_TXDATA_BITS)
   ) i_zri_core_dummy (
      .gt_reset_out(gt_reset),
      .gt_reset_rx_out(gt_reset_rx),
      .gt_reset_tx_out(gt_reset_tx),
      .gt_rate_sel_out(gt_rate_sel),
      .gt_txdata_out(gt_txdata),
      .gt_txdiffctrl_out(gt_txdiffctrl),
      .gt_rxpd_out(gt_rxpd),
      .gt_rxpolarity_out(gt_rxpolarity),
      // Versal GTY only>
      .gt_txdiffctrl_in(gt_txdiffctrl_in),
      .gt_txdiffctrl_ovrd(gt_txdiffctrl_ovrd),
      // Versal GTY only>
      .gt_refclk_in(gt_refclk),
      .gt_initclk_in(gt_initclk),
      .gt_txusrclk_in(gt_txusrclk),
      .gt_txresetdone_in(gt_txresetdone),
      .gt_rxusrclk_in(gt_rxusrclk),
      .gt_rxresetdone_in(gt_rxresetdone),
      .gt_rxdata_in(gt_rxdata)
   );

   <InstanceName>_gt_wrapper #(
      .g_CHANNELS(g_CHANNELS),
      .g_TXDIFFCTRL_BITS(g_TXDIFFCTRL_BITS),
      .g_RXDATA_BITS(g_RXDATA_BITS),
      .g_TXDATA_BITS(g_TXDATA_BITS)
   ) i_zri_top_gt (
      .gt_reset_in(gt_reset),
      .gt_reset_rx_in(gt_reset_rx),
      .gt_reset_tx_in(gt_reset_tx),
      .gt_rate_sel_in(gt_rate_sel),
      .gt_txdata_in(gt_txdata),
      .gt_txdiffctrl_in(gt_txdiffctrl),
      .gt_rxpd_in(gt_rxpd),
      .gt_rxpolarity_in(gt_rxpolarity),
      .gt_initclk_out(gt_initclk),
      .gt_txusrclk_out(gt_txusrclk),
      .gt_txresetdone_out(gt_txresetdone),
      .gt_rxusrclk_out(gt_rxusrclk),
      .gt_rxresetdone_out(gt_rxresetdone),
      .gt_rxdata_out(gt_rxdata),
      .gtrefclk_in_p(gt_RefClk_p),
      .gtrefclk_in_n(gt_RefClk_n),
      .gtrefclko_out(gt_refclko),
      .gtrefclkodiv2_out(gt_RefClkODiv2Out),
      .gtrefclkbuf_out(gt_refclk),
      .gttxp_out(gt_TX_p),
      .gttxn_out(gt_TX_n),
      .gtrxp_in(gt_RX_p),
      .gtrxn_in(gt_RX_n)
   );

   assign gt_RefClkBufOut = gt_refclk;

endmodule
