// <InstanceName>_gt_wrapper: the Versal transceiver link of the debug IP
// <InstanceName>, between the core's transceiver interface and the serial
// pins. Generated from versal/zri_gt_wrapper_x.v.
//
// The transceivers themselves are the block design <InstanceName>_gt_link
// that generate_gt_link_bd.tcl builds (a transceiver bridge on a quad);
// this file buffers the reference clock, divides it into the
// initialisation clock, cuts the core's flat vectors into the bridge's
// channels and maps the used quad channels onto the serial pins.
`timescale 1ns / 1ps

module <InstanceName>_gt_wrapper #(
   parameter g_DEVICE          = <DeviceFamily>,
   parameter g_REFCLK_BUF      = <RefClkDivBuf>,
   parameter g_REFCLK_DIV      = <RefClkDivRatio>,
   parameter g_INITCLK_DIV     = <ClkDivRatio>,
   parameter g_CHANNELS        = <LinkWidth>,
   parameter g_RX_CHANNEL      = <RxChannelPosition>,
   parameter g_TXDIFFCTRL_BITS = <c_TXDIFFCTRL_WIDTH>,
   parameter g_RXDATA_BITS     = <GtRxDataWidth>,
   parameter g_TXDATA_BITS     = <GtDataWidth>
) (
   (* mark_debug = "true" *) input  wire                                    gt_reset_in,
   (* mark_debug = "true" *) input  wire                                    gt_reset_rx_in,
   (* mark_debug = "true" *) input  wire                                    gt_reset_tx_in,
   (* mark_debug = "true" *) input  wire [3:0]                              gt_rate_sel_in,
   (* mark_debug = "true" *) input  wire [g_CHANNELS*g_TXDATA_BITS-1:0]     gt_txdata_in,
   (* mark_debug = "true" *) input  wire [g_CHANNELS*g_TXDIFFCTRL_BITS-1:0] gt_txdiffctrl_in,
   (* mark_debug = "true" *) input  wire [2*g_CHANNELS-1:0]                 gt_rxpd_in,
   (* mark_debug = "true" *) input  wire [g_CHANNELS-1:0]                   gt_rxpolarity_in,
   output wire                                                              gt_initclk_out,
   output wire                                                              gt_txusrclk_out,
   (* mark_debug = "true" *) output wire                                    gt_txresetdone_out,
   output wire                                                              gt_rxusrclk_out,
   (* mark_debug = "true" *) output wire                                    gt_rxresetdone_out,
   (* mark_debug = "true" *) output wire [g_RXDATA_BITS-1:0]                gt_rxdata_out,
   input  wire                                                              gtrefclk_in_p,
   input  wire                                                              gtrefclk_in_n,
   output wire                                                              gtrefclko_out,
   output wire                                                              gtrefclkodiv2_out,
   output wire                                                              gtrefclkbuf_out,
   output wire [g_CHANNELS-1:0]                                             gttxp_out,
   output wire [g_CHANNELS-1:0]                                             gttxn_out,
   input  wire                                                              gtrxp_in,
   input  wire                                                              gtrxn_in
);

   localparam [2:0] c_INIT_DIV     = g_INITCLK_DIV - 1;
   localparam       c_REFCLK_DIV   = g_REFCLK_DIV - 1;
   localparam       c_GT_INTF_BITS = <GtInterfaceBits>;

   wire       refclk;
   wire       refclk_div2;
   wire       initclk;
   wire [3:0] GT_Serial_grx_p;
   wire [3:0] GT_Serial_grx_n;
   wire [3:0] GT_Serial_gtx_p;
   wire [3:0] GT_Serial_gtx_n;

   wire [c_GT_INTF_BITS-1:0] ch_txdata [0:3];
   wire [c_GT_INTF_BITS-1:0] ch_rxdata [0:3];
   wire [4:0]                ch_txdiffctrl [0:3];
   wire [1:0]                ch_rxpd [0:3];
   wire [3:0]                ch_rxpolarity;

   <IBUFDS_TYPE> #(
      .REFCLK_HROW_CK_SEL(c_REFCLK_DIV)
   ) i_refclk_buf (
      .O(refclk),
      .ODIV2(refclk_div2),
      .CEB(1'b0),
      .I(gtrefclk_in_p),
      .IB(gtrefclk_in_n)
   );

   assign gtrefclko_out     = refclk;
   assign gtrefclkodiv2_out = refclk_div2;

   generate
      if (g_REFCLK_BUF == 1) begin : gen_refclk_buf
         BUFG_GT #(
            .SIM_DEVICE(g_DEVICE)
         ) i_refclk_bufg (
            .O(gtrefclkbuf_out),
            .CE(1'b1),
            .CEMASK(1'b0),
            .CLR(1'b0),
            .CLRMASK(1'b0),
            .DIV(3'b000),
            .I(refclk_div2)
         );
      end else begin : gen_no_refclk_buf
         assign gtrefclkbuf_out = 1'b0;
      end
   endgenerate

   BUFG_GT #(
      .SIM_DEVICE(g_DEVICE)
   ) i_initclk_bufg (
      .O(initclk),
      .CE(1'b1),
      .CEMASK(1'b0),
      .CLR(1'b0),
      .CLRMASK(1'b0),
      .DIV(c_INIT_DIV),
      .I(refclk_div2)
   );

   assign gt_initclk_out = initclk;

   // The core's flat vectors, one slice per used channel: transmit data
   // padded with zeros up to the bridge width, receive data from the low
   // bits of the receiving channel; unused channels get zeros.
   genvar i;
   generate
      for (i = 0; i < 4; i = i + 1) begin : gen_channels
         if (i < g_CHANNELS) begin : gen_used
            wire [c_GT_INTF_BITS+g_TXDATA_BITS-1:0] txdata_ext =
               {{c_GT_INTF_BITS{1'b0}}, gt_txdata_in[(i + 1) * g_TXDATA_BITS - 1:i * g_TXDATA_BITS]};
            wire [5+g_TXDIFFCTRL_BITS-1:0] txdiffctrl_ext =
               {5'b00000, gt_txdiffctrl_in[(i + 1) * g_TXDIFFCTRL_BITS - 1:i * g_TXDIFFCTRL_BITS]};
            assign ch_txdata[i]     = txdata_ext[c_GT_INTF_BITS-1:0];
            assign ch_txdiffctrl[i] = txdiffctrl_ext[4:0];
            assign ch_rxpd[i]       = gt_rxpd_in[2 * i + 1:2 * i];
            assign ch_rxpolarity[i] = gt_rxpolarity_in[i];
         end else begin : gen_unused
            assign ch_txdata[i]     = {c_GT_INTF_BITS{1'b0}};
            assign ch_rxdata[i]     = {c_GT_INTF_BITS{1'b0}};
            assign ch_txdiffctrl[i] = 5'b00000;
            assign ch_rxpd[i]       = 2'b00;
            assign ch_rxpolarity[i] = 1'b0;
         end
      end
   endgenerate

   assign gt_rxdata_out = ch_rxdata[g_RX_CHANNEL][g_RXDATA_BITS-1:0];

   <InstanceName>_gt_link_wrapper i_gt_link (
      // <with_channel_0>
      .ch0_rxdata_ext(ch_rxdata[0]),
      .ch0_txdata_ext(ch_txdata[0]),
      .ch0_txdiffctrl_ext(ch_txdiffctrl[0]),
      .ch0_rxpd_ext(ch_rxpd[0]),
      .ch0_rxpolarity_ext(ch_rxpolarity[0]),
      // </with_channel_0>
      // <with_channel_1>
      .ch1_rxdata_ext(ch_rxdata[1]),
      .ch1_txdata_ext(ch_txdata[1]),
      .ch1_txdiffctrl_ext(ch_txdiffctrl[1]),
      .ch1_rxpd_ext(ch_rxpd[1]),
      .ch1_rxpolarity_ext(ch_rxpolarity[1]),
      // </with_channel_1>
      // <with_channel_2>
      .ch2_rxdata_ext(ch_rxdata[2]),
      .ch2_txdata_ext(ch_txdata[2]),
      .ch2_txdiffctrl_ext(ch_txdiffctrl[2]),
      .ch2_rxpd_ext(ch_rxpd[2]),
      .ch2_rxpolarity_ext(ch_rxpolarity[2]),
      // </with_channel_2>
      // <with_channel_3>
      .ch3_rxdata_ext(ch_rxdata[3]),
      .ch3_txdata_ext(ch_txdata[3]),
      .ch3_txdiffctrl_ext(ch_txdiffctrl[3]),
      .ch3_rxpd_ext(ch_rxpd[3]),
      .ch3_rxpolarity_ext(ch_rxpolarity[3]),
      // </with_channel_3>
      .GT_Serial_grx_n(GT_Serial_grx_n),
      .GT_Serial_grx_p(GT_Serial_grx_p),
      .GT_Serial_gtx_n(GT_Serial_gtx_n),
      .GT_Serial_gtx_p(GT_Serial_gtx_p),
      .GT_REFCLK0(refclk),
      .apb3clk_gt_bridge_ip_0(initclk),
      .apb3clk_quad(initclk),
      .gt_reset_gt_bridge_ip_0(gt_reset_in),
      .rate_sel_gt_bridge_ip_0(gt_rate_sel_in),
      .reset_rx_datapath_in(1'b0),
      .reset_rx_pll_and_datapath_in(gt_reset_rx_in),
      .reset_tx_datapath_in(1'b0),
      .reset_tx_pll_and_datapath_in(gt_reset_tx_in),
      .link_status_gt_bridge_ip_0(),
      .lcpll_lock_gt_bridge_ip_0(),
      .rpll_lock_gt_bridge_ip_0(),
      .rx_resetdone_out_gt_bridge_ip_0(gt_rxresetdone_out),
      .rxusrclk_gt_bridge_ip_0(gt_rxusrclk_out),
      .tx_resetdone_out_gt_bridge_ip_0(gt_txresetdone_out),
      .txusrclk_gt_bridge_ip_0(gt_txusrclk_out)
   );

   // The used quad channels on the serial pins; the receive pair on the
   // receiving channel, the other receive inputs at 0.
<TransceiverChannelMapping>

endmodule
